// WebFolder: static files of one folder on disk, looked up by the relative path of a request —
// the sound pack's "version.txt", "manifest.json" and audio files. It knows nothing of HTTP: the
// routes turn its answers into responses. A path with an empty, "." or ".." segment, a backslash
// or a control character is refused, and so is one that leads out of the folder through a link;
// a file larger than the cap is not read. Files are read at each request, so a folder changed on
// disk is served as it now stands.
//
// Needs: nothing beyond the standard library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace hummbox::server::webfolder {

struct WebFile {
  enum class Outcome { Found, NotFound, Refused, TooLarge };
  Outcome outcome = Outcome::NotFound;
  std::string bytes;
  std::string contentType;
};

class WebFolder {
 public:
  explicit WebFolder(std::filesystem::path root, std::int64_t maxFileBytes = std::int64_t{64} << 20);

  // `relative`: segments separated by "/", already percent-decoded.
  WebFile Get(const std::string& relative) const;
  const std::filesystem::path& root() const { return root_; }

  // By extension: the sound pack's types, "application/octet-stream" for the rest.
  static std::string ContentType(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;
  std::int64_t maxFileBytes_;
};

}  // namespace hummbox::server::webfolder
