/*
 * Writes preference text to a temporary file, loads it through Preferences, then checks which keys
 * can be read and what was logged. The fixture empties a folder before a test and removes it
 * afterwards, and Mentions looks for a fragment in the log's entries. The first test also saves
 * and parses the file again to see what survived.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"

using namespace hummbox::engine;

namespace {

bool Mentions(const Log& log, std::string_view text) {
  for (const auto& e : log.Entries())
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}

class PreferencesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  // The test name keeps tests in separate folders. file is built from folder, so folder must be
  // declared first.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("hummbox-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path file = folder / "preferences.json";
  Log log;
};

// One value a store cannot hold costs only that key, and saving keeps it as the file had it.
TEST_F(PreferencesFile, OneUnreadableValueLosesNothingElse) {
  // 1e400 is beyond a double, "big" is 2^64 - 1, "wide" is 2^32 and so one past 32 unsigned bits,
  // and 0.5 is no integer.
  Write(R"({"huge": 1e400, "music": 1, "name": "Ana", "big": 18446744073709551615,
            "wide": 4294967296, "ratio": 0.5, "negative": -7, "unsigned": 7})");
  Preferences prefs(file, log);
  EXPECT_EQ(prefs.GetInt("music"), 1);
  EXPECT_EQ(prefs.GetString("name"), "Ana");
  EXPECT_EQ(prefs.GetInt("negative"), -7);
  EXPECT_EQ(prefs.GetInt("unsigned"), 7);
  for (const char* key : {"huge", "big", "wide", "ratio"}) {
    EXPECT_FALSE(prefs.HasKey(key)) << key;
    EXPECT_EQ(prefs.GetInt(key, 3), 3) << key;  // never -1 or a wrapped value
    EXPECT_TRUE(Mentions(log, std::string("Skipping \"") + key + "\"")) << key;
  }
  EXPECT_TRUE(Mentions(log, "1e400"));
  EXPECT_FALSE(Mentions(log, "corrupt"));

  prefs.SetInt("music", 0);
  // Deleting a skipped key must remove it from the file too, while "big" and "wide", skipped but
  // not deleted, stay.
  prefs.DeleteKey("ratio");
  ASSERT_TRUE(prefs.Save());
  auto saved = nlohmann::json::parse(*ReadWholeFile(file));
  EXPECT_EQ(saved["music"], 0);
  EXPECT_EQ(saved["big"].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_EQ(saved["wide"], 4294967296);
  EXPECT_FALSE(saved.contains("ratio"));
}

TEST_F(PreferencesFile, TextThatIsNotAnObjectReadsEmpty) {
  // The second and fourth texts are valid JSON but not objects. The third breaks off after a
  // complete pair, and even then "a" must not be readable.
  for (const char* text : {"{ not json", "[1, 2]", "{\"a\": 1", "\"1e400\""}) {
    Write(text);
    // A new log for each text, so a "corrupt" entry from an earlier one cannot satisfy the check.
    Log fresh;
    Preferences prefs(file, fresh);
    EXPECT_FALSE(prefs.HasKey("a")) << text;
    EXPECT_TRUE(Mentions(fresh, "corrupt")) << text;
  }
}

}  // namespace
