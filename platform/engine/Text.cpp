/*
 * Converts between UTF-8 and UTF-16, classifies UTF-16 units and turns numbers and brace patterns
 * into text. The conversions put U+FFFD in place of malformed input instead of failing, while
 * malformed patterns throw std::invalid_argument. FormatArgs splits a pattern and hands each
 * placeholder to FormatOne, which uses FormatFixed for decimals and Shortest for floating-point
 * values without a format. FormatFixed first tries whole-number arithmetic and otherwise rounds a
 * long printf expansion by hand.
 */
#include "platform/engine/Text.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace hummbox::engine::text {

namespace {
// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// The value is not checked here, so callers must pass a valid code point and no surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at `i`; returns false (and steps one byte) on a malformed sequence.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  int len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // A sequence cut off by the end of the text is malformed. Only its lead byte is skipped, so the
  // bytes after it are still decoded on their own: E2 41 gives one failure and then the letter A.
  if (i + len > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // min is the smallest code point that needs this length, so overlong forms fail: C0 80 decodes
  // to 0, below 0x80. Surrogates and values above U+10FFFF are malformed too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += len;
  return true;
}
}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  // The byte count is an upper bound: a malformed byte gives one unit, and a four-byte character
  // gives two.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves 0xF600,
      // which gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t u = utf16[i];
    if (IsHighSurrogate(u) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      // The reverse of the split in ToUtf16: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
      // U+1F600.
      char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      // A half without its partner has no UTF-8 form. Replacing it keeps the output valid, but
      // such text does not survive a round trip.
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  char32_t cp;
  while (i < bytes.size())
    if (!DecodeUtf8(bytes, i, cp)) return false;
  return true;
}

namespace {

// The Unicode general category of one UTF-16 unit; a surrogate half has none of its own.
utf8proc_category_t CategoryOf(char16_t u) {
  if (IsHighSurrogate(u) || IsLowSurrogate(u)) return UTF8PROC_CATEGORY_CS;
  return utf8proc_category(static_cast<utf8proc_int32_t>(u));
}

}  // namespace

bool IsWhiteSpace(char16_t u) {
  // Unicode files tab to carriage return and U+0085 under control characters, so the category test
  // below would miss them.
  if ((u >= 0x09 && u <= 0x0D) || u == 0x85) return true;
  const utf8proc_category_t c = CategoryOf(u);
  return c == UTF8PROC_CATEGORY_ZS || c == UTF8PROC_CATEGORY_ZL || c == UTF8PROC_CATEGORY_ZP;
}

bool IsControl(char16_t u) { return u <= 0x1F || (u >= 0x7F && u <= 0x9F); }

bool IsDecimalDigit(char16_t u) {
  return CategoryOf(u) == UTF8PROC_CATEGORY_ND;
}

// Works on one unit, so a letter above U+FFFF, stored as two surrogate halves, is not recognised.
bool IsLetter(char16_t u) {
  switch (CategoryOf(u)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

// Summed over well-formed UTF-16, this gives the size of the UTF-8 text without converting it.
int Utf8BytesOfUnit(char16_t u) {
  if (u < 0x80) return 1;
  if (u < 0x800) return 2;
  if (IsHighSurrogate(u) || IsLowSurrogate(u)) return 2;  // half of a 4-byte pair
  return 3;
}

std::size_t Utf16Length(std::string_view utf8) { return ToUtf16(utf8).size(); }

std::string Trim(std::string_view utf8) {
  std::u16string u = ToUtf16(utf8);
  std::size_t b = 0, e = u.size();
  while (b < e && IsWhiteSpace(u[b])) ++b;
  while (e > b && IsWhiteSpace(u[e - 1])) --e;
  // Valid text with nothing to trim is returned byte for byte. Malformed text takes the conversion
  // below even when untrimmed, so its bad bytes come out as U+FFFD.
  if (b == 0 && e == u.size() && IsValidUtf8(utf8)) return std::string(utf8);
  return ToUtf8(std::u16string_view(u).substr(b, e - b));
}

// Empty text counts as blank.
bool IsBlank(std::string_view utf8) {
  for (char16_t c : ToUtf16(utf8))
    if (!IsWhiteSpace(c)) return false;
  return true;
}

std::string ToUpperAscii(std::string_view s) {
  std::string out(s);
  // Bytes of multi-byte characters lie outside a to z, so UTF-8 text stays intact.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) { return ToLowerAscii(a) == ToLowerAscii(b); }

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// FormatFixed, by contrast, rounds ties away from zero.
double RoundHalfToEven(double v) { return std::nearbyint(v); }
// The rounded value must fit in 64 bits; converting NaN, infinity or anything larger is undefined.
std::int64_t RoundToInt(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

namespace {

// A timer's or a score's few decimals, worked out in whole numbers instead of the full expansion
// (the text is the same): |v| * 10^decimals as an exact integer and a remainder, for magnitudes
// from 2^-10 to 2^40 and up to 3 decimals; false for anything else.
bool FormatFixedExactly(double v, int decimals, std::string& out) {
  const double a = std::fabs(v);
  if (decimals > 3 || !(a >= 0x1p-10 && a < 0x1p40)) return false;
  int exponent = 0;
  const double mantissa = std::frexp(a, &exponent);  // a = mantissa * 2^exponent, mantissa in [0.5, 1)
  const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));  // exact: 53 bits
  const int shift = 53 - exponent;                                      // a = m / 2^shift, 13 <= shift <= 62
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const std::uint64_t scaled = m * scale;  // below 2^63
  std::uint64_t whole = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  // For 2.5 with no decimals, shift is 51, whole is 2 and rest is 2^50, exactly half, so the
  // result is 3.
  if (rest >= std::uint64_t{1} << (shift - 1)) ++whole;  // ties away from zero
  std::string digits = std::to_string(whole);
  // Leaves at least one digit before the point: 0.05 with two decimals has whole = 5, padded to
  // 005 and split as 0.05.
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  out = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) out += "." + digits.substr(digits.size() - static_cast<std::size_t>(decimals));
  // A value that rounds to zero loses its sign: -0.001 with two decimals gives 0.00.
  if (v < 0 && whole != 0) out.insert(out.begin(), '-');
  return true;
}

}  // namespace

std::string FormatFixed(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  decimals = std::clamp(decimals, 0, kMaxFormatDigits);
  // Zero, very small or large magnitudes and more than three decimals fall through to the
  // expansion below.
  if (std::string out; FormatFixedExactly(v, decimals, out)) return out;
  // The exact decimal expansion of the binary value, then rounding done by hand so that exact
  // ties go away from zero whatever the C library does.
  const int precision = std::min(decimals + 30, 300);
  // The first call only measures. The extra byte is for the terminator, which the resize after the
  // second call drops.
  std::string s(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", precision, std::fabs(v))) + 1, '\0');
  s.resize(static_cast<std::size_t>(std::snprintf(s.data(), s.size(), "%.*f", precision, std::fabs(v))));
  std::size_t dot = s.find('.');
  std::string intPart = s.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  // Keeps one digit more than asked for, and that digit decides the rounding: 0.03125 with four
  // decimals has 5 there and becomes 0.0313.
  frac.resize(static_cast<std::size_t>(decimals) + 1, '0');
  bool roundUp = frac.back() >= '5';
  frac.pop_back();
  std::string digits = intPart + frac;
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
      if (digits[i] == '9') {
        digits[i] = '0';
        --i;
      } else {
        ++digits[i];
        break;
      }
    }
    // The carry ran through every digit: 9.99996 with four decimals turns 99999 into 00000, and
    // the new 1 makes it 10.0000.
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  std::string out = digits.substr(0, digits.size() - decimals);
  if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
  bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
  if (v < 0 && !zero) out.insert(out.begin(), '-');
  return out;
}

namespace {
template <class F>
std::string Shortest(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a format or precision, to_chars writes the fewest digits that read back as the same
  // value, choosing fixed or exponent form by length.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  // Use the exponent form only where the number would be long, as the game's runtime does.
  auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    int exp = std::stoi(s.substr(e + 1));
    // 100000 arrives as 1e+05 and is written out again in full, while 1e20 becomes 1E+20. The
    // exponent limits also keep the fixed form short enough for buf.
    if (exp >= -5 && exp < 15) {
      auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
      return std::string(buf, fixed.ptr);
    }
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return mant + eb;
  }
  return s;
}
}  // namespace

std::string FormatShortest(float v) { return Shortest(v); }
std::string FormatShortest(double v) { return Shortest(v); }

std::string ToText(std::int64_t v) { return std::to_string(v); }
std::string ToText(double v) { return FormatShortest(v); }

namespace {
// A count inside a placeholder (an argument index, digits, a width): plain decimal digits, at
// most kMaxFormatDigits for digits and widths. Anything else is a malformed pattern.
int ParseCount(std::string_view digits, int max = kMaxFormatDigits) {
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character it cannot use, so the end check rejects input such as
  // 2x. It accepts a minus sign, hence the test for negative values.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > max)
    throw std::invalid_argument("Format: \"" + std::string(digits) + "\" is not a count the pattern can use");
  return value;
}

std::string FormatOne(const FormatArg& a, std::string_view spec) {
  using K = FormatArg::Kind;
  auto asDouble = [&]() -> double {
    switch (a.kind) {
      case K::Int: return static_cast<double>(a.i);
      case K::UInt: return static_cast<double>(a.u);
      default: return a.d;
    }
  };
  if (spec.empty()) {
    switch (a.kind) {
      case K::Int: return std::to_string(a.i);
      case K::UInt: return std::to_string(a.u);
      // Narrowing back to float keeps the text short: 0.1f prints as 0.1, not as the longer digits
      // of its double value.
      case K::Float: return FormatShortest(static_cast<float>(a.d));
      case K::Double: return FormatShortest(a.d);
      case K::Text: return a.s;
    }
  }
  // Text ignores whatever format the placeholder gives.
  if (a.kind == K::Text) return a.s;
  char c0 = spec[0];
  if ((c0 == 'F' || c0 == 'f' || c0 == 'N' || c0 == 'n') && spec.size() <= 3) {
    int d = spec.size() > 1 ? ParseCount(spec.substr(1)) : 2;
    return FormatFixed(asDouble(), d);
  }
  if ((c0 == 'D' || c0 == 'd') && (a.kind == K::Int || a.kind == K::UInt)) {
    int width = spec.size() > 1 ? ParseCount(spec.substr(1)) : 0;
    const bool negative = a.kind == K::Int && a.i < 0;
    // Unsigned negation, so the most negative value has a magnitude too.
    std::string digits = std::to_string(a.kind == K::UInt ? a.u
                                        : negative        ? 0 - static_cast<std::uint64_t>(a.i)
                                                          : static_cast<std::uint64_t>(a.i));
    // The width counts digits without the sign: -5 with D3 gives -005.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return (negative ? "-" : "") + digits;
  }
  // Custom pattern such as "0", "0.0", "0.00", "00".
  auto dot = spec.find('.');
  // Only the lengths on either side of the point matter: 00.0 asks for one decimal and at least
  // two integer digits, so 3.14159 becomes 03.1.
  int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(spec.size() - dot - 1);
  int minInt = static_cast<int>(dot == std::string_view::npos ? spec.size() : dot);
  if (decimals > kMaxFormatDigits || minInt > kMaxFormatDigits)
    throw std::invalid_argument("Format: the pattern asks for too many digits");
  std::string s = FormatFixed(asDouble(), decimals);
  bool neg = !s.empty() && s[0] == '-';
  // The sign comes off before padding so that the zeros land behind it: -3.14159 with 00.0 gives
  // -03.1.
  if (neg) s.erase(0, 1);
  auto sdot = s.find('.');
  int intLen = static_cast<int>(sdot == std::string::npos ? s.size() : sdot);
  if (intLen < minInt) s.insert(0, minInt - intLen, '0');
  return (neg ? "-" : "") + s;
}
}  // namespace

// With 2.25 and 8 as arguments, "{0:F1} of {1}" gives "2.3 of 8". Arguments may be used in any
// order, repeatedly or not at all; a single closing brace outside a placeholder is copied as it
// is.
std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // Doubled braces must be tested before the placeholder case, which would otherwise take the
    // first brace as an opening one.
    if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') {
      out.push_back('{');
      ++i;
    } else if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
      out.push_back('}');
      ++i;
    } else if (c == '{') {
      auto close = fmt.find('}', i);
      if (close == std::string_view::npos) throw std::invalid_argument("Format: unclosed brace");
      std::string_view body = fmt.substr(i + 1, close - i - 1);
      auto colon = body.find(':');
      // Without a colon the whole body is the index. An empty body throws, so every placeholder
      // must name its argument.
      auto index = static_cast<std::size_t>(ParseCount(body.substr(0, colon), std::numeric_limits<int>::max()));
      if (index >= args.size()) throw std::invalid_argument("Format: argument index out of range");
      out += FormatOne(args[index], colon == std::string_view::npos ? std::string_view{} : body.substr(colon + 1));
      // Stops on the closing brace; the loop's own step moves past it.
      i = close;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace hummbox::engine::text
