// EngineSuite: the fixture of a suite that runs on every storage engine — SQLite in memory,
// SQLite in a file, PostgreSQL on the test program's own server — each case with a temporary
// folder of its own; skipped, with the reason, when PostgreSQL is not to be had. A suite's
// SetUp calls this one's first and stops when the case was skipped.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/server/support/PostgresServer.h"

namespace hummbox::testing {

class EngineSuite : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("hummbox-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    url_ = SuiteStorageUrl(GetParam());
    if (url_.empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << PostgresServer::UnavailableReason();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  static inline int counter_ = 0;
  std::filesystem::path folder_;
  std::string url_;
};

inline auto Engines() {
  return ::testing::Values("sqlite-memory", "sqlite-file", "postgresql");
}

// "sqlite-memory" -> "sqlite_memory": test names take no dashes.
inline std::string EngineName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

}  // namespace hummbox::testing
