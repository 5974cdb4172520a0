// The web folder's lookups: files at their relative paths with their types, and paths that would
// leave the folder (dot segments, backslashes, links pointing out) or files over the cap refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/TempFolder.h"
#include "server/webfolder/WebFolder.h"

namespace hummbox::server::webfolder {
namespace {
namespace fs = std::filesystem;
using Outcome = WebFile::Outcome;

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(WebFolder, ServesFilesAndRefusesPathsThatLeaveIt) {
  engine::TempFolder temp("webfolder");
  fs::path root = temp.path() / "web";
  Put(root / "version.txt", "3\n");
  Put(root / "animals" / "Cat.OGG", "OggS");
  Put(root / "big.wav", std::string(2000, 'x'));
  Put(temp.path() / "secret.txt", "keep out");
  fs::create_directory_symlink(temp.path(), root / "out");
  WebFolder folder(root, 1000);

  WebFile version = folder.Get("version.txt");
  EXPECT_EQ(version.outcome, Outcome::Found);
  EXPECT_EQ(version.bytes, "3\n");
  EXPECT_EQ(version.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(folder.Get("animals/Cat.OGG").contentType, "audio/ogg");

  const std::pair<const char*, Outcome> cases[] = {
      {"missing.ogg", Outcome::NotFound},
      {"animals", Outcome::NotFound},
      {"big.wav", Outcome::TooLarge},
      {"../secret.txt", Outcome::Refused},
      {"animals/../version.txt", Outcome::Refused},
      {"./version.txt", Outcome::Refused},
      {"/etc/passwd", Outcome::Refused},
      {"animals//Cat.OGG", Outcome::Refused},
      {"animals\\Cat.OGG", Outcome::Refused},
      {"version.txt\n", Outcome::Refused},
      {"", Outcome::Refused},
      {"out/secret.txt", Outcome::Refused},
  };
  for (const auto& [path, outcome] : cases) {
    WebFile file = folder.Get(path);
    EXPECT_EQ(file.outcome, outcome) << path;
    EXPECT_TRUE(file.bytes.empty()) << path;
  }
}

TEST(WebFolder, AFolderChangedOnDiskIsServedAsItNowStands) {
  engine::TempFolder temp("webfolder");
  Put(temp.path() / "version.txt", "1");
  WebFolder folder(temp.path());
  EXPECT_EQ(folder.Get("version.txt").bytes, "1");
  Put(temp.path() / "version.txt", "2");
  EXPECT_EQ(folder.Get("version.txt").bytes, "2");
}

}  // namespace
}  // namespace hummbox::server::webfolder
