// The cloud record's JSON form: members in order, defaults for what is missing, nothing guessed.
#include <gtest/gtest.h>

#include "platform/engine/Exceptions.h"
#include "profile/PlayerWalletSave.h"

namespace hummbox::profile {
namespace {

using nlohmann::ordered_json;

// The trip goes through text, as it does in the cloud, so number precision and member order are
// tested as well.
TEST(PlayerWalletSave, WritesItsMembersInOrderAndReadsThemBackWithSixtyFourBitProgress) {
  PlayerWalletSave save;
  // An unset name is written as null; the default "Player" is not filled in at this level.
  EXPECT_EQ(save.ToJson().dump(),
            R"({"PlayerName":null,"PlayerTickets":0,"PlayerCoins":0,"SelectedSkin":"Pabu","OwnedSkins":[],)"
            R"("GrantedTransactions":[],"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":0}})");
  save.PlayerName = "Ann";
  save.GrantedTransactions = std::vector<std::optional<std::string>>{"t1", std::nullopt};
  // This count is far beyond what a double holds exactly, so any detour through floating point
  // would change it.
  save.DailyRewards = DailyRewardProgress{9223372036854775806, DailyRewardProgress::kLastUnixSecond};
  PlayerWalletSave back = PlayerWalletSave::FromJson(ordered_json::parse(save.ToJson().dump()));
  EXPECT_EQ(back.ToJson(), save.ToJson());
}

TEST(PlayerWalletSave, MissingMembersKeepTheirDefaultsAndNullsReadAsNone) {
  auto save = PlayerWalletSave::FromJson(ordered_json::parse(R"({"PlayerCoins":4,"OwnedSkins":null,"Extra":1})"));
  EXPECT_EQ(save.PlayerCoins, 4);
  EXPECT_EQ(save.SelectedSkin, "Pabu");
  // A null list reads as none, while a missing one keeps the empty default.
  EXPECT_FALSE(save.OwnedSkins.has_value());
  EXPECT_EQ(save.DailyRewards, DailyRewardProgress{});
}

TEST(PlayerWalletSave, AMemberOfTheWrongKindIsRefused) {
  // 2147483648 and 9223372036854775808 are each one past their type's maximum, and 2.0 is refused
  // although it is whole.
  for (const char* text : {R"({"PlayerTickets":null})", R"({"PlayerTickets":2147483648})", R"({"PlayerCoins":2.0})",
                           R"({"SelectedSkin":5})", R"({"GrantedTransactions":[{}]})",
                           R"({"DailyRewards":{"TotalClaims":9223372036854775808}})", "[]"})
    EXPECT_THROW(PlayerWalletSave::FromJson(ordered_json::parse(text)), engine::InvalidDataException) << text;
}

}  // namespace
}  // namespace hummbox::profile
