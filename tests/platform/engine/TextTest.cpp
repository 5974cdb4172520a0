#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "platform/engine/Text.h"

using namespace hummbox::engine::text;

namespace {

struct FormatCase {
  std::string fmt;
  double value;
  std::string expected;
};

TEST(Text, FormatFixedAndPatternsIgnoreTheLocale) {
  std::vector<FormatCase> cases = {
      {"{0:0.00}", 1.005, "1.00"},  // 1.005 is stored just below the tie
      {"{0:0.00}", 0.125, "0.13"},  // an exact tie goes away from zero
      {"{0:0.0}", 2.25, "2.3"},     {"{0:0.0}", -0.04, "0.0"}, {"{0:0.00}", 9.999, "10.00"},
      {"{0:0}", 2.5, "3"},          {"{0:F2}", 3.14159, "3.14"},
  };
  for (auto& c : cases) EXPECT_EQ(Format(c.fmt, c.value), c.expected) << c.fmt << " " << c.value;
  EXPECT_EQ(FormatFixed(-0.004, 2), "0.00");
  EXPECT_EQ(Format("Player {0} has {1} likes, {{ok}}", 3, -2), "Player 3 has -2 likes, {ok}");
  EXPECT_EQ(Format("{0}|{1}|{2}", 0.1f, 1.0, true), "0.1|1|True");
  EXPECT_EQ(Format("{0:D3}", 7), "007");
}

// Patterns come from settings files too: every malformed one is the same catchable error.
TEST(Text, MalformedPatternsAreOneCatchableError) {
  for (const std::string& fmt :
       std::vector<std::string>{"{99999999999999999999999}", "{0", "{1}", "{x}", "{-1}", "{}", "{0:D999999999}",
                                "{0:Fx}", "{0:" + std::string(200, '0') + "}", "{0:0." + std::string(5000, '0') + "}"})
    EXPECT_THROW(Format(fmt, 1), std::invalid_argument) << fmt.substr(0, 40);
  EXPECT_EQ(Format("{0:D3}", INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Format("{0:0." + std::string(99, '0') + "}", 1e308).size(), 309u + 1 + 99);
}

TEST(Text, RoundHalfToEven) {
  EXPECT_EQ(RoundToInt(0.5), 0);
  EXPECT_EQ(RoundToInt(1.5), 2);
  EXPECT_EQ(RoundToInt(2.5), 2);
  EXPECT_EQ(RoundToInt(-2.5), -2);
  EXPECT_EQ(RoundToInt(2.5000001), 3);
}

TEST(Text, Utf16WalksAndTrims) {
  std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
  std::u16string u = ToUtf16("a" + emoji);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_TRUE(IsHighSurrogate(u[1]));
  EXPECT_TRUE(IsLowSurrogate(u[2]));
  EXPECT_EQ(Utf8BytesOfUnit(u[0]) + Utf8BytesOfUnit(u[1]) + Utf8BytesOfUnit(u[2]), 5);
  EXPECT_EQ(ToUtf8(u), "a" + emoji);
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate replaced
  EXPECT_EQ(Trim("\xE3\x80\x80 \tSam\xC2\xA0\n"), "Sam");                  // ideographic and no-break spaces
  EXPECT_TRUE(IsBlank(" \xE2\x80\x83 "));
  EXPECT_FALSE(IsBlank(" x "));
  EXPECT_EQ(ToUtf16("\xFF").size(), 1u);  // invalid byte becomes one replacement unit
}

// Each unit of a text against Unicode's categories: letter, decimal digit, white space.
TEST(Text, CharacterClassesFollowUnicode) {
  struct Case {
    const char* what;
    std::string text;           // UTF-8
    std::vector<char> classes;  // per UTF-16 unit: 'L' letter, 'D' digit, 'W' white space, '-' none
  };
  const Case cases[] = {
      {"ASCII", "aZ7#", {'L', 'L', 'D', '-'}},
      {"a precomposed e with acute", "\xC3\xA9", {'L'}},
      {"a decomposed e with acute: the combining mark is no letter", "e\xCC\x81", {'L', '-'}},
      {"U+0301 alone", "\xCC\x81", {'-'}},
      {"the replacement character U+FFFD", "\xEF\xBF\xBD", {'-'}},
      {"private use U+E000", "\xEE\x80\x80", {'-'}},
      {"CJK ideographs", "\xE9\x9F\xB3\xE5\xA3\xB0", {'L', 'L'}},
      {"hiragana and katakana", "\xE3\x81\x82\xE3\x82\xA2", {'L', 'L'}},
      {"Arabic letters and Arabic-Indic digits", "\xD8\xB5\xD9\xA1\xDB\xB2", {'L', 'D', 'D'}},
      {"Devanagari and fullwidth digits", "\xE0\xA5\xA7\xEF\xBC\x99", {'D', 'D'}},
      {"an emoji: two surrogate halves", "\xF0\x9F\x98\x80", {'-', '-'}},
      {"symbols, punctuation and a CJK comma", "\xC3\x97\xE2\x82\xAC\xE3\x80\x81", {'-', '-', '-'}},
      {"modifier letter and feminine ordinal", "\xCA\xB0\xC2\xAA", {'L', 'L'}},
      {"spaces: no-break, em, ideographic, line separator",
       "\xC2\xA0\xE2\x80\x83\xE3\x80\x80\xE2\x80\xA8",
       {'W', 'W', 'W', 'W'}},
      {"tab, U+0085 and a zero-width space (a format character)", "\t\xC2\x85\xE2\x80\x8B", {'W', 'W', '-'}},
  };
  for (const Case& c : cases) {
    std::u16string units = ToUtf16(c.text);
    ASSERT_EQ(units.size(), c.classes.size()) << c.what;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char want = c.classes[i];
      EXPECT_EQ(IsLetter(units[i]), want == 'L') << c.what << ", unit " << i;
      EXPECT_EQ(IsDecimalDigit(units[i]), want == 'D') << c.what << ", unit " << i;
      EXPECT_EQ(IsWhiteSpace(units[i]), want == 'W') << c.what << ", unit " << i;
    }
  }
  EXPECT_TRUE(IsControl(u'\u0085'));
  EXPECT_FALSE(IsControl(u' '));
}

}  // namespace
