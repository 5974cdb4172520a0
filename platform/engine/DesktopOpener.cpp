/*
 * Checks an address, starts the desktop's opener as a child process and leaves a detached thread
 * to wait for its end.
 */
#include "platform/engine/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/engine/Log.h"

extern char** environ;

namespace hummbox::engine {

bool IsOpenableUrl(std::string_view url) {
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  if (!web || url.size() > 2048) return false;
  // Unsigned, so UTF-8 bytes from 0x80 up pass; as negative signed values they would fall under
  // 0x20.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool OpenWithDesktop(const std::string& url, Log& log) {
  if (!IsOpenableUrl(url)) {
    log.Warning("[Application] Not an http or https address; not opened.");
    return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    log.Warning(std::string("[Application] The desktop's opener could not start: ") + std::strerror(error));
    return false;
  }
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, so only EINTR repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace hummbox::engine
