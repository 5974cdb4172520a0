// ServerProcess: a hummbox-server child of a test, on a free loopback port it picks itself
// (--http-port 0, read back from its log), with its log in a file. Start waits (bounded) for the
// "listening on" line; the destructor kills a server still running.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/server/support/Subprocess.h"

namespace hummbox::testing {

class ServerProcess {
 public:
  // `args` are added to: --host 127.0.0.1 --http-port `port` (0: a free one).
  ServerProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& log, int port = 0);

  bool Started() const { return port_ > 0; }
  int port() const { return port_; }
  // "https://..." when it serves HTTPS (--tls-cert and --tls-key).
  std::string url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  Subprocess& process() { return *process_; }
  // SIGTERM, then the exit status (-1 when it did not stop in time).
  int Stop(double timeoutSeconds = 20);
  std::string Log() const;

 private:
  std::string log_;
  std::unique_ptr<Subprocess> process_;
  int port_ = 0;
  std::string scheme_ = "http";
};

}  // namespace hummbox::testing
