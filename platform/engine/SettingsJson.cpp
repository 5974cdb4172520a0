/*
 * Copies JSON text while swapping every unquoted number too large for a double for null, then
 * gives the copy to nlohmann::json. A single in-string flag tells whether a digit or minus starts
 * a number or is just text. The swapped tokens are kept in the result, and the log note is built
 * from them.
 */
#include "platform/engine/SettingsJson.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>

namespace hummbox::engine {

namespace {

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// JSON numbers use a point whatever the machine's locale says.
bool Overflows(const std::string& token) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  const double v = c ? strtod_l(token.c_str(), &end, c) : std::strtod(token.c_str(), &end);
  // Underflow does not count: 1e-400 reads as zero or nearly so, and its text is kept.
  return std::isinf(v);
}

}  // namespace

SettingsJson SettingsJson::Parse(std::string_view text) {
  SettingsJson out;
  std::string cleaned;
  cleaned.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (inString) {
      cleaned.push_back(ch);
      // The character after a backslash is copied with it, so an escaped quote does not end the
      // string.
      if (ch == '\\' && i + 1 < text.size())
        cleaned.push_back(text[++i]);
      else if (ch == '"')
        inString = false;
      ++i;
    } else if (ch == '"') {
      inString = true;
      cleaned.push_back(ch);
      ++i;
    } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
      std::size_t end = i;
      while (end < text.size() && IsNumberChar(text[end])) ++end;
      std::string token(text.substr(i, end - i));
      if (Overflows(token)) {
        cleaned += "null";
        out.outOfRange.push_back(std::move(token));
      } else {
        cleaned += token;
      }
      i = end;
    } else {
      cleaned.push_back(ch);
      ++i;
    }
  }
  // With exceptions off, a syntax error yields a discarded value, which ok() tests for.
  out.doc = nlohmann::json::parse(cleaned, nullptr, /*allow_exceptions=*/false);
  return out;
}

std::string SettingsJson::OutOfRangeNote() const {
  if (outOfRange.empty()) return "";
  std::string note = "numbers out of range, read as missing:";
  for (const auto& t : outOfRange) note += " " + (t.size() > 40 ? t.substr(0, 40) + "..." : t);
  return note;
}

}  // namespace hummbox::engine
