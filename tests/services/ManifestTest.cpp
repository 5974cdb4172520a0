// The sound-pack manifest: how its JSON is read and which manifests the updater refuses before
// it downloads anything, with the message each refusal carries.
#include <gtest/gtest.h>

#include "platform/engine/Exceptions.h"
#include "services/ImitorSoundUpdater.h"

namespace hummbox::services {
namespace {

using Updater = ImitorSoundUpdater;

// The refusal's message, or "" when the manifest is accepted.
std::string Refusal(const std::string& json, const std::string& version = "7") {
  // Reading and validating share one try, so a refusal from either step is returned. An exception
  // of another type escapes and fails the test.
  try {
    Updater::Validate(Updater::ReadManifest(json), version);
    return "";
  } catch (const engine::InvalidDataException& e) {
    return e.what();
  }
}

// The sounds text is pasted between the brackets as it stands, so callers join entries with commas
// and can pass a bare null. Pack("") gives an empty array with version 7, the version Refusal
// expects by default.
std::string Pack(const std::string& sounds, const std::string& version = "7") {
  return R"({"version":")" + version + R"(","sounds":[)" + sounds + "]}";
}

// Nothing is escaped here, so the arguments must already be valid inside a JSON string. The two
// backslashes in the a\\cat.mp3 row reach the parser as an escape and become one backslash in the
// path.
std::string Sound(const std::string& category, const std::string& file) {
  return R"({"category":")" + category + R"(","file":")" + file + R"("})";
}

TEST(Manifest, ValidationTable) {
  // One message covers a null or non-object document, a missing or different version, and sounds
  // that are absent, empty or not an array. Versions are compared exactly: "7 " with its trailing
  // space doesn't match "7".
  const std::string empty = "Manifest is empty or its version does not match version.txt.";
  const std::string chars = "Use letters, digits, underscores, hyphens and dots in file paths.";
  const std::string formats = "Supported sound files: .mp3, .wav, .ogg";
  // The path appended is that of the entry that met the conflict, spelled as in the manifest. With
  // a.ogg first and A.OGG/b.ogg second, the message ends in A.OGG/b.ogg, which also shows that the
  // comparison ignores case.
  const std::string collides = "Sound file path collides with another file or folder: ";
  // The rows pin which check speaks: an empty, "." or ".." path segment gives the invalid path
  // message, a forbidden character the character message, and only a well-formed path gets as far
  // as the format message.
  struct Case {
    std::string json, refusal;
  } cases[] = {
      {Pack(Sound("animals", "animals/Dog.Bark.mp3") + "," + Sound("beatbox", "b/x.WAV") + "," +
            Sound("memes", "Überraschung_1-a.ogg")),
       ""},
      {"null", empty},
      {"[1,2]", empty},
      {R"({"sounds":[)" + Sound("animals", "a.ogg") + "]}", empty},
      {Pack(Sound("animals", "a.ogg"), "8"), empty},
      {Pack(Sound("animals", "a.ogg"), "7 "), empty},
      {Pack(""), empty},
      {R"({"version":"7","sounds":{}})", empty},
      {Pack("null"), "Invalid sound category."},
      {Pack(R"({"file":"a.ogg"})"), "Invalid sound category."},
      {Pack(Sound("Animals", "a.ogg")), "Invalid sound category."},
      {Pack(Sound("none", "a.ogg")), "Invalid sound category."},
      {Pack(R"({"category":"horror"})"), "Missing sound file."},
      {Pack(Sound("horror", "")), "Missing sound file."},
      {Pack(R"({"category":"horror","file":5})"), "Missing sound file."},
      {Pack(Sound("horror", "animals//cat.mp3")), "Invalid file path."},
      {Pack(Sound("horror", "/cat.mp3")), "Invalid file path."},
      {Pack(Sound("horror", "cat.mp3/")), "Invalid file path."},
      {Pack(Sound("horror", "../cat.mp3")), "Invalid file path."},
      {Pack(Sound("horror", "a/./cat.mp3")), "Invalid file path."},
      {Pack(Sound("horror", "my cat.mp3")), chars},
      {Pack(Sound("horror", R"(a\\cat.mp3)")), chars},
      {Pack(Sound("horror", "a%2Fcat.mp3")), chars},
      // Letters and digits in Unicode's sense: CJK and Arabic-Indic digits are; a combining
      // mark (a decomposed "é"), U+FFFD, private use and an emoji are not.
      {Pack(Sound("memes", "\xE9\x9F\xB3/\xD9\xA1\xD9\xA2.ogg")), ""},
      {Pack(Sound("horror", "cafe\xCC\x81.ogg")), chars},
      {Pack(Sound("horror", "\xEF\xBF\xBD.ogg")), chars},
      {Pack(Sound("horror", "\xEE\x80\x80.ogg")), chars},
      {Pack(Sound("horror", "\xF0\x9F\x98\x80.ogg")), chars},
      {Pack(Sound("horror", "cat.flac")), formats},
      {Pack(Sound("horror", "cat")), formats},
      {Pack(Sound("horror", "cat.")), formats},
      {Pack(Sound("animals", "animals/Cat.mp3") + "," + Sound("horror", "animals/cat.MP3")),
       "Duplicate sound file: animals/cat.MP3"},
      // A file where another entry needs a folder, or the other way round, and the cache's own files.
      {Pack(Sound("animals", "a.ogg") + "," + Sound("horror", "A.OGG/b.ogg")), collides + "A.OGG/b.ogg"},
      {Pack(Sound("animals", "x/a.ogg/b.ogg") + "," + Sound("horror", "x/a.ogg")), collides + "x/a.ogg"},
      {Pack(Sound("animals", "manifest.json/a.ogg")), collides + "manifest.json/a.ogg"},
      {Pack(Sound("animals", "Version.TXT/a.ogg")), collides + "Version.TXT/a.ogg"},
  };
  // The JSON is printed on failure because the rows have no names, and the loop carries on so that
  // one bad row doesn't hide others.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.json), c.refusal) << c.json;
}

TEST(Manifest, TextThatIsNotJsonFailsWithTheReadersMessage) {
  // In turn: no text at all, an object never closed, a trailing comma, and a byte that can't occur
  // in UTF-8.
  for (const char* text : {"", "{", R"({"version":"7",})", "\xff"}) {
    try {
      Updater::ReadManifest(text);
      // Without this, a text that was read successfully would let the test pass unnoticed.
      ADD_FAILURE() << "read: " << text;
    } catch (const engine::InvalidDataException& e) {
      // Only the presence of a message is checked, since its wording belongs to the JSON reader.
      EXPECT_NE(std::string(e.what()), "");
    }
  }
}

TEST(Manifest, MembersOfAnotherTypeReadAsMissingAndOthersAreIgnored) {
  // The version is a number, not a string, so it reads as missing. The 3 among the sounds becomes
  // a null entry and keeps its place, which leaves the memes entry at index 1; the unknown members
  // "extra" and "x" do no harm.
  auto m = Updater::ReadManifest(R"({"version":7,"extra":[1],"sounds":[3,{"category":"memes","file":"a.ogg","x":1}]})");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->version);
  ASSERT_TRUE(m->sounds);
  // The size has to be certain before the entries are indexed and the second one dereferenced.
  ASSERT_EQ(m->sounds->size(), 2u);
  EXPECT_FALSE((*m->sounds)[0]);
  EXPECT_EQ((*m->sounds)[1]->file, "a.ogg");
}

TEST(Manifest, AudioFormatByLowerCasedExtension) {
  EXPECT_EQ(Updater::AudioFormat("a/b.MP3"), audio::AudioType::MPEG);
  EXPECT_EQ(Updater::AudioFormat("b.wav"), audio::AudioType::WAV);
  // The dot in the folder name doesn't count; the extension is taken from the file name.
  EXPECT_EQ(Updater::AudioFormat("x.y/b.Ogg"), audio::AudioType::OGGVORBIS);
  EXPECT_THROW(Updater::AudioFormat("b.oga"), engine::InvalidDataException);
  // A name without a dot has no extension, even when the whole name spells a supported one.
  EXPECT_THROW(Updater::AudioFormat("mp3"), engine::InvalidDataException);
}

}  // namespace
}  // namespace hummbox::services
