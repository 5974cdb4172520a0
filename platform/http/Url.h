// Url: absolute addresses parsed, resolved and escaped by libcurl's URL parser, so the addresses
// the game builds are read the same way the requests that use them are.
//
//   http::Url base;
//   if (!http::Url::Parse("https://host/sounds/", base, error)) ...   // error: the parser's text
//   http::Url file;
//   base.Resolve("animals/cat.ogg", file, error);                     // RFC 3986 resolution
//   file.Text() + "?version=" + http::Url::EscapeDataString("1.0 beta");
//
// Needs: libcurl.
#pragma once

#include <string>
#include <string_view>

namespace hummbox::http {

class Url {
 public:
  // The absolute form of `text` (characters outside ASCII percent-encoded as UTF-8); false with
  // the parser's message when `text` is not an absolute URL.
  static bool Parse(const std::string& text, Url& out, std::string& error);
  // `relative` resolved against this address by the rules for relative references.
  bool Resolve(const std::string& relative, Url& out, std::string& error) const;
  // Every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX of its UTF-8.
  static std::string EscapeDataString(std::string_view text);

  const std::string& Text() const { return text_; }
  // In lower case.
  const std::string& Scheme() const { return scheme_; }

 private:
  static bool Read(void* handle, Url& out, std::string& error);

  std::string text_;
  std::string scheme_;
};

}  // namespace hummbox::http
