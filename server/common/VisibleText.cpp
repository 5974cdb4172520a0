/*
 * Walks the text one code point at a time and stops at the first that draws something by itself;
 * an empty text gives false.
 */
#include "server/common/VisibleText.h"

#include <utf8proc.h>

namespace hummbox::server {

bool HasVisibleCharacter(std::string_view text) {
  auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(at, left, &cp);
    // Malformed UTF-8 gives a negative count, and stopping here keeps the loop from going
    // backwards.
    if (n <= 0) return false;
    at += n;
    left -= n;
    const utf8proc_property_t* p = utf8proc_get_property(cp);
    // Tested before the category, because some ignorable characters count as letters, such as
    // U+3164, the Hangul filler.
    if (p->ignorable) continue;
    switch (p->category) {
      case UTF8PROC_CATEGORY_CN:
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_ME:
      case UTF8PROC_CATEGORY_ZS:
      case UTF8PROC_CATEGORY_ZL:
      case UTF8PROC_CATEGORY_ZP:
      case UTF8PROC_CATEGORY_CC:
      case UTF8PROC_CATEGORY_CF:
      case UTF8PROC_CATEGORY_CS:
        continue;
      default:
        return true;
    }
  }
  return false;
}

}  // namespace hummbox::server
