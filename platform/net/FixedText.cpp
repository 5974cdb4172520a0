#include "platform/net/FixedText.h"

namespace hummbox::net {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

FixedText::FixedText(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = SequenceAt(utf8, i);
    std::string_view part = n ? utf8.substr(i, n) : std::string_view("?");
    if (text_.size() + part.size() > kCapacity) break;
    text_.append(part);
    i += n ? n : 1;
  }
}

bool FixedText::Fits(std::string_view utf8) {
  if (utf8.size() > kCapacity) return false;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = SequenceAt(utf8, i);
    if (!n) return false;
    i += n;
  }
  return true;
}

}  // namespace hummbox::net
