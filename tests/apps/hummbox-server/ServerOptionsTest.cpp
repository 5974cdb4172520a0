/*
 * Builds command lines in memory, hands them to ParseServerOptions and checks the options or the
 * error text that come back. One test follows an accepted command line into the fields it fills,
 * directly or through derived defaults; the other walks a table of refusals. Environment variables
 * belong to the whole process, so both tests unset theirs after parsing: one left behind would
 * change the outcome of later parses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "apps/hummbox-server/ServerOptions.h"

using namespace hummbox::server::app;

namespace {

// The program's name goes in as argv[0]. The insert has to come before the loop: `argv` points
// into the strings of `args`, and a later insert could move them and leave the pointers dangling.
bool Parse(std::vector<std::string> args, ServerOptions& o, std::string& error) {
  args.insert(args.begin(), "hummbox-server");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseServerOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(ServerOptions, FlagsWinOverTheEnvironmentAndDefaultsFollowTheDataFolder) {
  ::setenv("HUMMBOX_HTTP_PORT", "9000", 1);
  ::setenv("HUMMBOX_THREADS", "3", 1);
  ::setenv("HUMMBOX_HEADER_TIMEOUT", "4", 1);
  ServerOptions o;
  std::string error;
  // Values come in both spellings, `--http-port 0` and `--data=/srv/hb`. The port is set twice,
  // 9000 by the environment and 0 by the flag, and 0 wins; the thread count has no flag, so the
  // environment's 3 stands.
  ASSERT_TRUE(Parse({"--http-port", "0", "--data=/srv/hb", "--signin-rate", "0", "--no-request-log",
                     "--max-connections-per-address", "9", "--insecure-http"},
                    o, error))
      << error;
  ::unsetenv("HUMMBOX_HTTP_PORT");
  ::unsetenv("HUMMBOX_THREADS");
  ::unsetenv("HUMMBOX_HEADER_TIMEOUT");
  EXPECT_EQ(o.api.headerTimeoutSeconds, 4);
  EXPECT_EQ(o.api.maxConnectionsPerAddress, 9);
  EXPECT_TRUE(o.api.allowInsecureHttp);
  EXPECT_EQ(o.api.port, 0);
  EXPECT_EQ(o.api.threads, 3);
  EXPECT_EQ(o.storageConnections, 3);
  // No --token-key-file is given, so the path is derived from --data.
  EXPECT_EQ(o.tokenKeyFile, "/srv/hb/token.key");
  EXPECT_EQ(o.signInRate.perMinute, 0);
  EXPECT_FALSE(o.api.logRequests);
  EXPECT_EQ(o.database.connections, 3);  // the pool follows the connections
  EXPECT_EQ(o.database.statementTimeoutSeconds, 5);
  EXPECT_EQ(o.rooms.failedJoinsPerSecond, 20);
}

TEST(ServerOptions, BadValuesAreRefusedWithTheirName) {
  // `environment` defaults to empty, so most rows set no variables. The heartbeat row fails on
  // arithmetic: three beats of 5 s make 15 s, more than the silence of 10 s.
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::map<std::string, std::string> environment = {};
  } cases[] = {
      {{"--http-port", "70000"}, "bad value for --http-port"},
      {{"--threads", "x"}, "bad value for --threads"},
      {{"--threads"}, "--threads needs a value"},
      {{"--nope"}, "unknown option --nope"},
      {{"--heartbeat", "5", "--node-silence", "10"},
       "bad room settings: the heartbeat must be 0.1 to 300 s, and a node's silence at least three beats"},
      {{"--tls-cert", "c.pem"}, "HTTPS needs both --tls-cert and --tls-key"},
      {{"--max-header-count", "2"}, "bad value for --max-header-count"},
      {{"--header-timeout", "0"}, "bad value for --header-timeout"},
      {{"--web-folder", "/no/such/folder"}, "--web-folder /no/such/folder is not a folder"},
      {{"--db-statement-timeout", "0"}, "bad value for --db-statement-timeout"},
      {{"--session-lifetime", "600"}, "--session-lifetime must be at least --token-lifetime"},
      {{"--rooms-per-player", "0"}, "bad value for --rooms-per-player"},
      {{"--player-record-bytes", "100"},
       "the bytes per player must be at least one record's size, and at most 1 TiB"},
      {{"--nope=3"}, "unknown option --nope"},
      {{"--threads", "4", "stray"}, "unknown option stray"},
      {{"--threads="}, "--threads needs a value"},
      {{"--insecure-http=0"}, "--insecure-http takes no value"},
      {{}, "bad value in HUMMBOX_THREADS: x", {{"HUMMBOX_THREADS", "x"}}},
      // Refused even under a flag: the next start without it would not get far.
      {{"--threads", "3"}, "bad value in HUMMBOX_THREADS: x", {{"HUMMBOX_THREADS", "x"}}},
  };
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ServerOptions o;
    std::string error;
    // EXPECT rather than ASSERT, so a failing row still reaches the unsetenv below and the rows
    // after it still run.
    EXPECT_FALSE(Parse(c.args, o, error));
    EXPECT_EQ(error, c.error);
    for (const auto& [name, value] : c.environment) ::unsetenv(name.c_str());
  }
}

}  // namespace
