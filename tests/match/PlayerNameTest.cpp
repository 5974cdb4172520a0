// Display names: cleaning the "#digits" tag and normalising to what fits the replicated text.
#include <gtest/gtest.h>

#include <string>

#include "match/ImitorPlayer.h"

namespace hummbox::match {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PlayerName, CleanDropsOnlyATrailingNumberTag) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Sam#1234", "Sam"},   {"  Sam #7  ", "Sam"}, {"#1234", "#1234"},        {"Sam#", "Sam#"},
      {"Sam#12a", "Sam#12a"}, {"a#b#12", "a#b"},     {"Sam#\u0661\u0662", "Sam"},  // Arabic-Indic digits
      {"   ", ""},             {"", ""},              {"S#1", "S"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImitorPlayer::CleanPlayerName(c.in), c.out) << c.in;
}

TEST(PlayerName, NormaliseDropsMarkupAndControlsAndStopsAtTheLimits) {
  const std::string three = "\u20AC";             // 3 UTF-8 bytes
  const std::string four = "\U0001F600";          // 4 bytes, a surrogate pair
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  <b>Ann</b>  ", "bAnn/b"},
      {"A\tB\x01" "C", "ABC"},
      {Repeat("x", 40), Repeat("x", 32)},               // 32 units
      {Repeat(three, 20), Repeat(three, 20)},           // 60 bytes fit
      {Repeat(three, 21), Repeat(three, 20)},           // a 21st would make 63
      {Repeat(four, 16), Repeat(four, 15)},             // 15 pairs are 60 bytes
      {Repeat(three, 20) + "a", Repeat(three, 20) + "a"},  // exactly 61 bytes
      {Repeat(three, 20) + four + "a", Repeat(three, 20)},  // stops at once: no later, shorter unit
      {"<>\x02", ""},
      {" a  <> ", "a"},                                  // trimmed again after the walk
  };
  for (const auto& c : cases) EXPECT_EQ(ImitorPlayer::NormalizePlayerName(c.in), c.out) << c.in;

  // Lone surrogates can only come in as UTF-16.
  EXPECT_EQ(ImitorPlayer::NormalizePlayerName(std::u16string(u"A\xD83D" u"B\xDE00" u"C")), "ABC");
  std::u16string pairs;
  for (int i = 0; i < 40; ++i) pairs += u"\xD83D\xDE00";
  EXPECT_EQ(ImitorPlayer::NormalizePlayerName(pairs), Repeat(four, 15));
}

TEST(PlayerName, SkinIdsParseIgnoringCaseAndFallBackToPabu) {
  EXPECT_EQ(ImitorPlayer::ParseCharacterSkin("woman2"), CharacterSkin::Woman2);
  EXPECT_EQ(ImitorPlayer::ParseCharacterSkin("WOPABU"), CharacterSkin::WoPabu);
  EXPECT_EQ(ImitorPlayer::ParseCharacterSkin("Robot"), CharacterSkin::Pabu);
  EXPECT_EQ(ImitorPlayer::ParseCharacterSkin("2"), CharacterSkin::Pabu);  // names only, never numbers
}

}  // namespace
}  // namespace hummbox::match
