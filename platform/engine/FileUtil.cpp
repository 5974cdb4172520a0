#include "platform/engine/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hummbox::engine {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      std::filesystem::remove(tmp, ec);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = std::strerror(errno);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

namespace {
std::vector<std::filesystem::path> AssetBases() {
  std::vector<std::filesystem::path> bases;
  for (const char* name : {"HUMMBOX_ASSETS", "HUMMBOX_ASSETS_DIR"})
    if (const char* env = std::getenv(name); env && *env) bases.emplace_back(env);
#ifdef HUMMBOX_SOURCE_ASSETS_DIR
  bases.emplace_back(HUMMBOX_SOURCE_ASSETS_DIR);
#endif
  bases.emplace_back("assets");
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
      bases.push_back(dir / "assets");
  return bases;
}
}  // namespace

std::filesystem::path AssetsFolder() {
  auto bases = AssetBases();
  std::error_code ec;
  for (auto& b : bases)
    if (std::filesystem::is_directory(b, ec)) return b;
  return bases.front();
}

std::filesystem::path FindAsset(const std::string& relative) {
  auto bases = AssetBases();
  std::error_code ec;
  for (auto& b : bases)
    if (std::filesystem::exists(b / relative, ec)) return b / relative;
  return bases.front() / relative;
}

}  // namespace hummbox::engine
