// Subprocess: a child process a test starts and stops (a server, a client), and a free loopback
// port for it. Waits are bounded; the destructor kills a child still running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hummbox::testing {

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

// Runs a command to its end (at most `timeoutSeconds`); its exit status, or -1. Output goes to `log`.
int RunCommand(const std::vector<std::string>& argv, const std::string& log, double timeoutSeconds = 60);

class Subprocess {
 public:
  // Starts `argv` with standard output and error appended to `log` (none: inherited).
  Subprocess(const std::vector<std::string>& argv, const std::string& log = "");
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  // Waits at most `timeoutSeconds` for the child to end; its exit status (128 + signal when
  // killed), or -1 when it is still running.
  int Wait(double timeoutSeconds);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace hummbox::testing
