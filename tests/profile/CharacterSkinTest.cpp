// The built-in skins by name and number: the profile's parse of a stored selection, the check
// of a value, and a selection made by skin rather than by id.
#include <gtest/gtest.h>

#include "profile/PlayerDataManager.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::profile {
namespace {

TEST(CharacterSkin, ParseSkinReadsNamesAndNumbersAndFallsBackToPabu) {
  const std::pair<std::optional<std::string>, CharacterSkin> cases[] = {
      {std::nullopt, CharacterSkin::Pabu}, {"", CharacterSkin::Pabu},         {"  ", CharacterSkin::Pabu},
      {"Man2", CharacterSkin::Man2},       {"woman2", CharacterSkin::Woman2}, {" WOPABU ", CharacterSkin::WoPabu},
      {"2", CharacterSkin::WoPabu},        {"+3", CharacterSkin::Woman2},     {"0", CharacterSkin::Pabu},
      {"4", CharacterSkin::Pabu},          {"-1", CharacterSkin::Pabu},       {"99999999999", CharacterSkin::Pabu},
      {"2x", CharacterSkin::Pabu},         {"+", CharacterSkin::Pabu},        {"Robot", CharacterSkin::Pabu},
  };
  for (const auto& [name, skin] : cases) EXPECT_EQ(PlayerDataManager::ParseSkin(name), skin) << name.value_or("(none)");
  EXPECT_TRUE(PlayerDataManager::IsValidSkin(CharacterSkin::Pabu));
  EXPECT_TRUE(PlayerDataManager::IsValidSkin(CharacterSkin::Woman2));
  EXPECT_FALSE(PlayerDataManager::IsValidSkin(static_cast<CharacterSkin>(4)));
  EXPECT_FALSE(PlayerDataManager::IsValidSkin(static_cast<CharacterSkin>(-1)));
}

TEST(CharacterSkin, TheSelectionBySkinIsTheSelectionByItsName) {
  testing::OnlinePhone phone;
  phone.online().cloud.Seed("PlayerWalletV1", R"({"OwnedSkins":["Pabu","Man2"],"SelectedSkin":"Man2"})");
  auto* p = phone.Add<PlayerDataManager>("PlayerDataManager");
  EXPECT_EQ(p->SelectedSkin(), CharacterSkin::Pabu) << "before loading";
  ASSERT_TRUE(phone.Run([&] { return p->IsReady() && !p->HasUnsavedChanges(); }));
  EXPECT_EQ(p->SelectedSkin(), CharacterSkin::Man2);
  EXPECT_TRUE(phone.On([&] { return p->SetSelectedSkin(CharacterSkin::Pabu); }));
  EXPECT_EQ(p->SelectedSkinId(), "Pabu");
  EXPECT_EQ(p->SelectedSkin(), CharacterSkin::Pabu);
  // Unowned, and outside the four (selected by its number, which no one owns): refused.
  EXPECT_FALSE(phone.On([&] { return p->SetSelectedSkin(CharacterSkin::Woman2); }));
  EXPECT_FALSE(phone.On([&] { return p->SetSelectedSkin(static_cast<CharacterSkin>(7)); }));
  EXPECT_TRUE(phone.dev().log().Contains("[PlayerDataManager] Cannot select unowned skin '7'."));
  EXPECT_EQ(p->SelectedSkin(), CharacterSkin::Pabu);
}

}  // namespace
}  // namespace hummbox::profile
