/*
 * Checks a requested path twice: first as text, segment by segment, then on disk after links are
 * resolved. Only a regular file inside the resolved root and within the size cap is read, whole,
 * into memory. The answer starts as NotFound, so each early return that sets no outcome means
 * that.
 */
#include "server/webfolder/WebFolder.h"

#include <fstream>
#include <sstream>

namespace hummbox::server::webfolder {
namespace fs = std::filesystem;
namespace {

bool IsPlainSegment(const std::string& segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  // The bytes are taken as unsigned, so UTF-8 bytes from 0x80 up pass and are not mistaken for
  // control characters.
  for (unsigned char c : segment)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

// "audio/a.ogg" is checked as "audio" and "a.ogg". An empty path, "a//b", "a/" and "/a" each hold
// an empty segment and fail; a leading "/" would otherwise replace the root when the paths are
// joined.
bool IsPlainPath(const std::string& relative) {
  std::size_t from = 0;
  for (;;) {
    std::size_t at = relative.find('/', from);
    if (!IsPlainSegment(relative.substr(from, at == std::string::npos ? std::string::npos : at - from))) return false;
    if (at == std::string::npos) return true;
    from = at + 1;
  }
}

}  // namespace

WebFolder::WebFolder(fs::path root, std::int64_t maxFileBytes) : root_(std::move(root)), maxFileBytes_(maxFileBytes) {}

std::string WebFolder::ContentType(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".mp3") return "audio/mpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".ogg") return "audio/ogg";
  return "application/octet-stream";
}

WebFile WebFolder::Get(const std::string& relative) const {
  WebFile answer;
  if (!IsPlainPath(relative)) {
    answer.outcome = WebFile::Outcome::Refused;
    return answer;
  }
  std::error_code ec;
  fs::path base = fs::canonical(root_, ec);
  if (ec) return answer;
  fs::path file = fs::canonical(base / relative, ec);
  if (ec || !fs::is_regular_file(file, ec)) return answer;
  // Compares whole path components: for the base /srv/pack, /srv/pack2/x gives ../pack2/x and is
  // refused, where a plain prefix test would accept it.
  auto inside = file.lexically_relative(base);
  if (inside.empty() || *inside.begin() == "..") {
    answer.outcome = WebFile::Outcome::Refused;
    return answer;
  }
  auto size = fs::file_size(file, ec);
  if (ec) return answer;
  if (static_cast<std::int64_t>(size) > maxFileBytes_) {
    answer.outcome = WebFile::Outcome::TooLarge;
    return answer;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  // An empty file skips the copy, because streaming an empty buffer sets the fail bit and would
  // turn it into NotFound.
  if (!in || (size > 0 && !(bytes << in.rdbuf()))) return answer;
  answer.outcome = WebFile::Outcome::Found;
  answer.bytes = bytes.str();
  answer.contentType = ContentType(file);
  return answer;
}

}  // namespace hummbox::server::webfolder
