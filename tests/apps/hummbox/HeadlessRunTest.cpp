// The game run as a player on a machine without a display runs it: a headless party of bots,
// through the rooms of the backend inside the game, to the final board. The run sees a home of
// the test's own (HOME, every XDG folder and TMPDIR point into it), so what it writes, and where,
// can be read afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/support/Subprocess.h"

namespace hummbox::testing {
namespace {
namespace fs = std::filesystem;

class HeadlessRunTest : public ::testing::Test {
 protected:
  HeadlessRunTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("hummbox-headless-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(Home() / "tmp");
  }
  ~HeadlessRunTest() override { fs::remove_all(folder_); }

  fs::path Home() const { return folder_ / "home"; }
  // Runs the game to its end; its exit status. The log is Log().
  int Run(std::vector<std::string> options) {
    const fs::path home = Home();
    std::vector<std::string> argv = {"env",
                                     "HOME=" + home.string(),
                                     "XDG_DATA_HOME=" + (home / "data").string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string(),
                                     "XDG_STATE_HOME=" + (home / "state").string(),
                                     "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                     "TMPDIR=" + (home / "tmp").string(),
                                     HUMMBOX_GAME_BINARY,
                                     "--headless"};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunCommand(argv, (folder_ / "game.log").string(), 120);
  }
  std::string Log() const {
    std::ifstream in(folder_ / "game.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Everything under the home but `keep` and what lies in it, as paths relative to the home.
  std::vector<std::string> WrittenOutside(const fs::path& keep = {}) const {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(Home()); it != fs::recursive_directory_iterator(); ++it) {
      if (!keep.empty() && it->path() == keep) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->path() != Home() / "tmp") out.push_back(fs::relative(it->path(), Home()).string());
    }
    return out;
  }

  fs::path folder_;
};

TEST_F(HeadlessRunTest, EverythingARunWritesIsInItsDataFolder) {
  const fs::path data = Home() / "D";
  ASSERT_EQ(Run({"--players", "2", "--rounds", "1", "--data", data.string()}), 0) << Log();
  EXPECT_THAT(WrittenOutside(data), ::testing::IsEmpty()) << Log();
  // The embedded backend's database and certificate, each device's sign-in, settings and sounds.
  for (const char* file : {"backend/hummbox.db", "backend/tls", "host/preferences.json", "host/ImitorSounds/current",
                           "client1/analytics.jsonl"})
    EXPECT_TRUE(fs::exists(data / file)) << file;
}

TEST_F(HeadlessRunTest, WithoutADataFolderARunLeavesNothingBehind) {
  ASSERT_EQ(Run({"--players", "2", "--rounds", "1"}), 0) << Log();
  EXPECT_THAT(WrittenOutside(), ::testing::IsEmpty()) << Log();
  EXPECT_TRUE(fs::is_empty(Home() / "tmp"));
}

// The game's main job: a default match of three, every round with a reference sound of its own
// (the sound pack fills every round), every take moved to the host and played back for the vote,
// and nothing on the way logged as an error.
TEST_F(HeadlessRunTest, ADefaultMatchPlaysEveryRoundsSoundAndMovesEveryTake) {
  ASSERT_EQ(Run({"--players", "3"}), 0) << Log();
  const std::string log = Log();
  std::vector<std::string> errors;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" error: ") != std::string::npos) errors.push_back(line);
  EXPECT_THAT(errors, ::testing::IsEmpty());
  EXPECT_THAT(log, ::testing::HasSubstr("[ImitorSoundUpdater] Sounds ready.")) << log;
  const std::regex start(R"(Starting round (\d+)/(\d+)\.)");
  std::vector<std::string> rounds;  // the log of each round, from its start to the next
  std::string rest = log;
  for (std::smatch m; std::regex_search(rest, m, start); rest = m.suffix()) {
    if (!rounds.empty()) rounds.back() = rounds.back().substr(0, static_cast<std::size_t>(m.position()));
    rounds.push_back(m.suffix());
  }
  ASSERT_EQ(rounds.size(), 5u) << log;
  std::set<std::string> sounds;
  const std::regex selected(R"(Selected category: (\w+), Sound: (\w+),)");
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    const std::string& round = rounds[r];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(round, m, selected)) << "round " << r + 1 << ":\n" << round;
    sounds.insert(m[2]);
    EXPECT_THAT(round, ::testing::HasSubstr("State: PlaySound | Round: " + std::to_string(r + 1))) << round;
    EXPECT_THAT(round, ::testing::HasSubstr("All recordings uploaded successfully.")) << round;
    for (int p = 1; p <= 3; ++p) {
      EXPECT_THAT(round, ::testing::HasSubstr("Player " + std::to_string(p) + " upload complete.")) << round;
      EXPECT_THAT(round, ::testing::HasSubstr("Playing Player " + std::to_string(p) + ".")) << round;
    }
  }
  EXPECT_EQ(sounds.size(), 5u) << "a sound of its own each round";
  EXPECT_THAT(log, ::testing::HasSubstr("[Hummbox] The match is over."));
}

}  // namespace
}  // namespace hummbox::testing
