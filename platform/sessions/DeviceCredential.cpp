/*
 * Stores one credential line per backend in a file whose name is derived from the backend string.
 * Store writes a temporary file beside the target and renames it, so Load finds either the old
 * line or the complete new one.
 */
#include "platform/sessions/DeviceCredential.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hummbox::sessions {
namespace {

// FNV-1a: a name that stays the same from build to build.
std::string NameHash(const std::string& s) {
  // Changing these constants changes the file names, and credentials already stored would no
  // longer be found.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

DeviceCredential::DeviceCredential(std::filesystem::path dataFolder, const std::string& backend)
    : path_(std::move(dataFolder) / ("device-credential-" + NameHash(backend))) {}

std::optional<std::string> DeviceCredential::Load() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  // An empty or overlong line counts as no credential, the same as a missing file.
  if (value.empty() || value.size() > 256) return std::nullopt;
  return value;
}

bool DeviceCredential::Store(const std::string& credential, std::string& error) const {
  std::error_code ec;
  // The result is not looked at: if the folder is missing, the open below fails and reports it.
  std::filesystem::create_directories(path_.parent_path(), ec);
  std::string temp = path_.string() + ".tmp";
  ::unlink(temp.c_str());
  // O_EXCL insists on a new file, so mode 0600 applies from the start; a leftover from an
  // interrupted run is unlinked above.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::string("cannot write the device credential file: ") + std::strerror(errno);
    return false;
  }
  std::string line = credential + "\n";
  // Synced before the rename, so that the final name does not come to point at unwritten data.
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  // Close comes first in the expression so that it also runs after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    error = std::string("cannot write the device credential file: ") + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace hummbox::sessions
