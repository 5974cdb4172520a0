/*
 * Tries to create the key file first and reads it only if it already exists, so the first start
 * and later ones share one path.
 */
#include "apps/hummbox-server/TokenKey.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "server/common/Crypto.h"

namespace hummbox::server::app {

std::optional<std::string> LoadOrMakeTokenKey(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string key = crypto::RandomHex(32);
  // O_EXCL makes the existence test and the creation one step, so an existing key is never
  // overwritten.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // A short write or a failed sync removes the file, so the next start does not read a partial
    // key.
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) return key;
    ::unlink(file.c_str());
    error = "cannot write the token key file " + file.string();
    return std::nullopt;
  }
  if (errno != EEXIST) {
    error = "cannot make the token key file " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r' || stored.back() == ' ')) stored.pop_back();
  // Counted after trimming; a file that cannot be opened reads as empty and ends here too.
  if (stored.size() < 32) {
    error = "the token key file " + file.string() + " holds fewer than 32 bytes";
    return std::nullopt;
  }
  return stored;
}

}  // namespace hummbox::server::app
