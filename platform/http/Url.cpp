#include "platform/http/Url.h"

#include <curl/curl.h>

#include <memory>

#include "platform/engine/Text.h"

namespace hummbox::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string Take(char* text) {
  std::string out = text ? text : "";
  curl_free(text);
  return out;
}

}  // namespace

bool Url::Read(void* handle, Url& out, std::string& error) {
  auto* u = static_cast<CURLU*>(handle);
  char* text = nullptr;
  char* scheme = nullptr;
  CURLUcode rc = curl_url_get(u, CURLUPART_URL, &text, 0);
  if (rc == CURLUE_OK) rc = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
  std::string whole = Take(text), s = Take(scheme);
  if (rc != CURLUE_OK) {
    error = curl_url_strerror(rc);
    return false;
  }
  out.text_ = whole;
  out.scheme_ = engine::text::ToLowerAscii(s);
  return true;
}

bool Url::Parse(const std::string& text, Url& out, std::string& error) {
  UrlHandle u(curl_url());
  // Any scheme parses; the caller decides which it accepts.
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (rc != CURLUE_OK) {
    error = curl_url_strerror(rc);
    return false;
  }
  return Read(u.get(), out, error);
}

bool Url::Resolve(const std::string& relative, Url& out, std::string& error) const {
  UrlHandle u(curl_url());
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text_.c_str(), CURLU_NON_SUPPORT_SCHEME);
  // Set on a handle that holds an address, a relative reference is resolved against it.
  if (rc == CURLUE_OK)
    rc = curl_url_set(u.get(), CURLUPART_URL, relative.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (rc != CURLUE_OK) {
    error = curl_url_strerror(rc);
    return false;
  }
  return Read(u.get(), out, error);
}

std::string Url::EscapeDataString(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace hummbox::http
