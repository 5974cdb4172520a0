#include "server/auth/PlayerName.h"

#include <cstdint>

#include "server/common/VisibleText.h"

namespace hummbox::server::auth {
namespace {

// Decodes one code point at `i`; false on an ill-formed sequence (overlong, surrogate, > U+10FFFF).
bool Next(std::string_view s, std::size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) return false;
  cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<std::string> CleanPlayerName(std::string_view name) {
  // Find the first and last code points that are not white space, checking the whole text.
  std::size_t first = std::string_view::npos, last = 0;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t at = i;
    char32_t cp = 0;
    if (!Next(name, i, cp)) return std::nullopt;
    if (IsSpace(cp)) continue;
    if (IsControl(cp)) return std::nullopt;
    if (first == std::string_view::npos) first = at;
    last = i;
  }
  if (first == std::string_view::npos) return std::nullopt;
  std::string out(name.substr(first, last - first));
  // White space inside a name is kept, but not the line breaks and tabs that are controls.
  for (std::size_t i = 0; i < out.size();) {
    char32_t cp = 0;
    Next(out, i, cp);
    if (IsControl(cp)) return std::nullopt;
  }
  if (out.size() > kMaxNameBytes || !HasVisibleCharacter(out)) return std::nullopt;
  return out;
}

}  // namespace hummbox::server::auth
