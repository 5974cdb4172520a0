// Text: UTF-8/UTF-16 helpers, Unicode white space and character classes, and number
// formatting that never depends on the machine's locale.
//
// Strings are UTF-8 in std::string. Where a rule counts UTF-16 code units (names, limits), the
// helpers here walk the UTF-16 form, pairing surrogates as a pair of units.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hummbox::engine::text {

// UTF-8 to UTF-16; each invalid byte sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

inline bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
// The character classes below follow Unicode's general categories (libutf8proc's tables) for
// one UTF-16 unit; a surrogate half belongs to none of them.
// White space as the game's text rules know it: the Unicode separators (Zs, Zl, Zp), the
// controls U+0009 to U+000D, and U+0085.
bool IsWhiteSpace(char16_t u);
// Control characters: U+0000 to U+001F and U+007F to U+009F.
bool IsControl(char16_t u);
// Decimal digits (Nd) of every script, so Arabic-Indic digits count as digits.
bool IsDecimalDigit(char16_t u);
// Letters (Lu, Ll, Lt, Lm, Lo): not combining marks, symbols, private-use characters or U+FFFD.
bool IsLetter(char16_t u);

// UTF-8 bytes that one UTF-16 unit takes: 1, 2 or 3 (a surrogate pair takes 4 in all).
int Utf8BytesOfUnit(char16_t u);
std::size_t Utf16Length(std::string_view utf8);

std::string Trim(std::string_view utf8);
// True for empty or white-space-only text.
bool IsBlank(std::string_view utf8);
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Round half to even, as the game's arithmetic does.
double RoundHalfToEven(double v);
std::int64_t RoundToInt(double v);

// Fixed-point text with `decimals` digits after the point ("0.00" is FormatFixed(v, 2)); ties of
// the exact value round away from zero.
std::string FormatFixed(double v, int decimals);
// The shortest text that reads back as the same float / double ("0.1", "1", "2.5E-05").
std::string FormatShortest(float v);
std::string FormatShortest(double v);

// C#-like composite formatting: "{0}", "{1:0.00}", "{0:F2}", "{0:D3}", "{0:0}", with "{{" and "}}"
// for braces. Arguments: integers, floating point, bool, and anything convertible to string_view.
// A malformed pattern (an unclosed brace, an index that is not a number or has no argument, more
// than kMaxFormatDigits digits or width) throws std::invalid_argument, whatever the fault, so a
// pattern read from a settings file needs one catch.
inline constexpr int kMaxFormatDigits = 99;
struct FormatArg {
  enum class Kind { Int, UInt, Double, Float, Text } kind;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string s;

  template <class T>
  FormatArg(const T& v) {  // NOLINT: implicit on purpose
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
      kind = Kind::Text;
      s = v ? "True" : "False";
    } else if constexpr (std::is_enum_v<U>) {
      kind = Kind::Int;
      i = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
      kind = Kind::Int;
      i = v;
    } else if constexpr (std::is_integral_v<U>) {
      kind = Kind::UInt;
      u = v;
    } else if constexpr (std::is_same_v<U, float>) {
      kind = Kind::Float;
      d = v;
    } else if constexpr (std::is_floating_point_v<U>) {
      kind = Kind::Double;
      d = static_cast<double>(v);
    } else {
      kind = Kind::Text;
      s = std::string(std::string_view(v));
    }
  }
};
std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args);
template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
  return FormatArgs(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

// Plain conversions with the same rules as Format("{0}", v).
std::string ToText(std::int64_t v);
std::string ToText(double v);

}  // namespace hummbox::engine::text
