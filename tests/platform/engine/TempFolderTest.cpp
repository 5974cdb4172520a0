#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/engine/TempFolder.h"

using namespace hummbox::engine;

namespace {

// A process killed with its folders open leaves them behind; the next process's sweep removes
// them, and never a folder whose owner still lives or that no TempFolder made.
TEST(TempFolder, FoldersOfAKilledProcessAreSweptAndLiveOnesKept) {
  TempFolder base("sweep-test");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TempFolder left("killed", base.path());
    std::ofstream(left.path() / "take.raw") << "samples";
    ::_exit(0);  // no destructor runs, as when the process is killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  TempFolder live("live", base.path());
  std::filesystem::create_directory(base.path() / "hummbox-foreign");
  int leftBehind = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base.path()))
    leftBehind += entry.path().filename().string().rfind("hummbox-killed-", 0) == 0;
  ASSERT_EQ(leftBehind, 1);

  EXPECT_EQ(TempFolder::SweepAbandoned(base.path()), 1);
  for (const auto& entry : std::filesystem::directory_iterator(base.path()))
    EXPECT_NE(entry.path().filename().string().rfind("hummbox-killed-", 0), 0u) << entry.path();
  EXPECT_TRUE(std::filesystem::exists(live.path()));
  EXPECT_TRUE(std::filesystem::exists(base.path() / "hummbox-foreign"));
}

}  // namespace
