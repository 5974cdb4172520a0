#include "tests/server/support/PostgresServer.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/server/support/Subprocess.h"

namespace hummbox::testing {
namespace {

std::string reason;
std::unique_ptr<PostgresServer> shared;
bool tried = false;

// The newest installed server's bin folder: /usr/lib/postgresql/<version>/bin.
std::string FindBin() {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
    if (std::filesystem::exists(e.path() / "bin" / "initdb")) found.push_back(e.path() / "bin");
  if (found.empty()) return "";
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
  });
  return found.back().string();
}

}  // namespace

PostgresServer* PostgresServer::Shared() {
  if (!tried) {
    tried = true;
    std::unique_ptr<PostgresServer> s(new PostgresServer());
    std::string error;
    if (s->Start(error)) {
      shared = std::move(s);
      std::atexit([] { shared.reset(); });
    } else {
      reason = error;
    }
  }
  return shared.get();
}

const std::string& PostgresServer::UnavailableReason() {
  return reason;
}

std::unique_ptr<PostgresServer> PostgresServer::StartOwn(std::string& error) {
  std::unique_ptr<PostgresServer> s(new PostgresServer());
  if (!s->Start(error)) return nullptr;
  return s;
}

std::vector<std::string> PostgresServer::Ctl(std::vector<std::string> argv) const {
  if (asPostgres_) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
  return argv;
}

bool PostgresServer::SignalAll(int signal) {
  // The postmaster's pid heads postmaster.pid; its children are the server's other processes.
  std::ifstream in(folder_ + "/data/postmaster.pid");
  pid_t postmaster = 0;
  if (!(in >> postmaster) || postmaster <= 0) return false;
  std::vector<pid_t> pids = {postmaster};
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces, so read after its closing bracket.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == postmaster) pids.push_back(static_cast<pid_t>(std::atoi(e.path().filename().c_str())));
  }
  bool ok = true;
  for (pid_t pid : pids) ok = ::kill(pid, signal) == 0 && ok;
  return ok;
}

bool PostgresServer::Freeze() {
  return SignalAll(SIGSTOP);
}

bool PostgresServer::Thaw() {
  return SignalAll(SIGCONT);
}

bool PostgresServer::Restart() {
  return RunCommand(Ctl({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-m", "fast", "-w",
                         "-t", "60", "restart"}),
                    folder_ + "/setup.log", 90) == 0;
}

bool PostgresServer::Start(std::string& error) {
  bin_ = FindBin();
  if (bin_.empty()) {
    error = "PostgreSQL is not installed (no /usr/lib/postgresql/<version>/bin/initdb; Debian package postgresql)";
    return false;
  }
  char tmpl[] = "/tmp/hummbox-pg-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    error = "cannot make a temporary folder";
    return false;
  }
  folder_ = tmpl;
  asPostgres_ = ::geteuid() == 0;
  if (asPostgres_) {
    passwd* pw = ::getpwnam("postgres");
    if (!pw || ::chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error = "running as root, but there is no postgres user to run the server as";
      return false;
    }
  }
  auto as = [&](std::vector<std::string> argv) {
    if (asPostgres_) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
  };
  std::string log = folder_ + "/setup.log";
  if (RunCommand(as({bin_ + "/initdb", "-D", folder_ + "/data", "-A", "trust", "-U", "hummbox", "-E", "UTF8",
                     "--locale=C", "--no-sync"}),
                 log, 120) != 0) {
    error = "initdb failed (see " + log + ")";
    return false;
  }
  port_ = FreeLoopbackPort();
  std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                        " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
  if (RunCommand(as({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-o", options, "-l", folder_ + "/server.log", "-w",
                     "-t", "60", "start"}),
                 log, 90) != 0) {
    error = "pg_ctl start failed (see " + folder_ + "/server.log)";
    return false;
  }
  started_ = true;
  return true;
}

std::string PostgresServer::NewDatabase() {
  std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
  std::string base = "postgresql://hummbox@127.0.0.1:" + std::to_string(port_);
  PGconn* c = PQconnectdb((base + "/postgres").c_str());
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  PQclear(r);
  PQfinish(c);
  return base + "/" + name;
}

void PostgresServer::Stop() {
  if (started_) {
    std::vector<std::string> argv = {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"};
    if (asPostgres_) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    RunCommand(argv, folder_ + "/setup.log", 60);
    started_ = false;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

PostgresServer::~PostgresServer() {
  Stop();
}

}  // namespace hummbox::testing
