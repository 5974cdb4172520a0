#include <gtest/gtest.h>

#include "server/auth/PlayerName.h"

using hummbox::server::auth::CleanPlayerName;

namespace {

TEST(PlayerName, TrimsAndKeepsInnerSpacesAndUnicode) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ann", "Ann"},
      {"  Ann Lee \t", "Ann Lee"},
      {"\xC2\xA0Zoë\xE3\x80\x80", "Zoë"},  // no-break and ideographic spaces trimmed
      {"🎤🎤", "🎤🎤"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {"  " + std::string(64, 'x') + "  ", std::string(64, 'x')},  // the limit is on the trimmed name
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPlayerName(c.in), c.out) << c.in;
}

TEST(PlayerName, RefusesBlankLongControlAndIllFormedNames) {
  for (std::string bad : {std::string(), std::string("   "), std::string(65, 'x'), std::string("A\nB"),
                          std::string("A\tB"), std::string("A\x7F"),
                          std::string("A\xC2\x85"
                                      "B"),
                          std::string("\xC3"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                          std::string("A\0B", 3), std::string(22, '\xF0')})
    EXPECT_FALSE(CleanPlayerName(bad)) << bad;
}

TEST(PlayerName, ANameOfOnlyInvisibleOrFormatCharactersIsRefused) {
  // Zero-width space, right-to-left override, zero-width joiner, soft hyphen, a lone combining
  // mark, Hangul filler (default-ignorable), word joiner; then each with a space between.
  for (std::string bad :
       {"\u200B\u200B", "\u202E", "\u200D", "\u00AD", "\u0301", "\u3164", "\u2060", "\u200B \u200B", "\u202E \u202D"})
    EXPECT_FALSE(CleanPlayerName(bad)) << bad;
  for (std::string good : {"\u202EAnn", "A\u200Bnn", "\u00E9", "\u4E2D", "\U0001F3A4", "."})
    EXPECT_TRUE(CleanPlayerName(good)) << good;
}

}  // namespace
