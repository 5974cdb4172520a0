#include "platform/engine/TempFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace hummbox::engine {

namespace {

// A locked marker that only then takes its name, so a sweeper never sees it unlocked while its
// folder is still being made.
int LockMarker(const std::filesystem::path& folder) {
  const auto pending = folder / ".hummbox-owner.new";
  int fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), (folder / TempFolder::kMarker).c_str()) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TempFolder::TempFolder(const std::string& tag, std::filesystem::path base) {
  if (base.empty()) base = std::filesystem::temp_directory_path();
  static std::once_flag swept;
  std::call_once(swept, [&] { SweepAbandoned(base); });
  std::string safe;
  for (char c : tag) safe.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  std::string templ = (base / (kPrefix + safe + "-XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = buf.data();
  lock_ = LockMarker(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (lock_ >= 0) ::close(lock_);
}

int TempFolder::SweepAbandoned(const std::filesystem::path& base) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& folder = it->path();
    if (folder.filename().string().rfind(kPrefix, 0) != 0) continue;
    struct stat st {};
    // Only real folders of this user; a link is never followed.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    int fd = ::open((folder / kMarker).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // not made by a TempFolder, or still being made
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) {
      std::error_code removeError;
      if (std::filesystem::remove_all(folder, removeError) > 0 && !removeError) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace hummbox::engine
