#include "tests/server/support/ServerProcess.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace hummbox::testing {

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& log,
                             int port)
    : log_(log) {
  std::vector<std::string> argv = {binary, "--host", "127.0.0.1", "--http-port", std::to_string(port)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::size_t before = Log().size();
  process_ = std::make_unique<Subprocess>(argv, log);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && process_->Running()) {
    std::string text = Log().substr(before);
    for (std::string scheme : {"http", "https"}) {
      std::string marker = "listening on " + scheme + "://127.0.0.1:";
      if (auto at = text.find(marker);
          at != std::string::npos && text.find(' ', at + marker.size()) != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + marker.size());
        scheme_ = scheme;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ServerProcess::Stop(double timeoutSeconds) {
  process_->Signal(SIGTERM);
  return process_->Wait(timeoutSeconds);
}

std::string ServerProcess::Log() const {
  std::ifstream in(log_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace hummbox::testing
