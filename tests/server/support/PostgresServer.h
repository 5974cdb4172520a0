// PostgresServer: a PostgreSQL server of a test's own — initdb on a temporary folder, pg_ctl
// start on a free loopback port (as the "postgres" user when the test runs as root, since the
// server refuses root), fresh databases on demand, stopped and removed at the end.
// Unavailable (with the reason) when the PostgreSQL binaries are not installed. A test that
// freezes or restarts its database starts a server of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hummbox::testing {

class PostgresServer {
 public:
  // The one server of this test program, started on first use; none when unavailable.
  static PostgresServer* Shared();
  // Why Shared() is none.
  static const std::string& UnavailableReason();
  // A server of the caller's own; none (with the reason) when it cannot start.
  static std::unique_ptr<PostgresServer> StartOwn(std::string& error);

  ~PostgresServer();
  // A URL of a new, empty database.
  std::string NewDatabase();
  int port() const { return port_; }
  // Stops (SIGSTOP) or continues (SIGCONT) every process of this server: a frozen database.
  bool Freeze();
  bool Thaw();
  // A fast restart: every session ends, the server is back when it returns.
  bool Restart();

 private:
  PostgresServer() = default;
  bool Start(std::string& error);
  void Stop();
  bool SignalAll(int signal);
  std::vector<std::string> Ctl(std::vector<std::string> argv) const;

  std::string bin_, folder_;
  int port_ = 0;
  int databases_ = 0;
  bool asPostgres_ = false;
  bool started_ = false;
};

// The storage URL for one engine of the shared suites: "sqlite-memory", "sqlite-file" or
// "postgresql" (a fresh database on the shared server). Empty when PostgreSQL is not to be had.
inline std::string SuiteStorageUrl(const std::string& engine) {
  if (engine == "sqlite-memory") return "sqlite::memory:";
  if (engine == "sqlite-file") return "sqlite:";
  if (PostgresServer* pg = PostgresServer::Shared()) return pg->NewDatabase();
  return {};
}

}  // namespace hummbox::testing
