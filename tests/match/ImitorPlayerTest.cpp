// The networked player over the loopback network: names pushed by owners, skins with and
// without a skin database, the character model, animations, the local take and the name plate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "match/ImitorPlayer.h"
#include "match/PlayerNamePlate.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Exceptions.h"
#include "platform/net/NetObject.h"
#include "scenes/GameScene.h"
#include "tests/support/GameParty.h"

namespace hummbox::match {
namespace {

using testing::GameParty;

constexpr std::size_t kHost = 0, kAnn = 1, kBob = 2;  // device i is client id i

class PlayerTest : public ::testing::Test {
 protected:
  GameParty p{3};
  ImitorPlayer* P(std::size_t device, net::ClientId id) { return p.player(device, id); }
  // Every device sees `check` hold for client id's player.
  bool Everywhere(net::ClientId id, const std::function<bool(ImitorPlayer&)>& check) {
    return p.Run([&] {
      for (std::size_t i = 0; i < p.size(); ++i)
        if (!P(i, id) || !check(*P(i, id))) return false;
      return true;
    });
  }
  bool NameEverywhere(net::ClientId id, const std::string& name) {
    return Everywhere(id, [&](ImitorPlayer& pl) { return pl.PlayerName() == name; });
  }
  bool SkinEverywhere(net::ClientId id, const std::string& skin) {
    return Everywhere(id, [&](ImitorPlayer& pl) { return pl.SkinId() == skin; });
  }
  // An owner's SetSkinServerRpc as it travels: presence byte, u32 count, UTF-16 LE units.
  void SendSkinAs(std::size_t device, net::ClientId target, std::u16string id) {
    net::ByteWriter args;
    net::WireCodec<net::NullableString>::Write(args, net::NullableString(std::move(id)));
    ASSERT_EQ(args.data()[0], 1);
    ImitorPlayer* player = P(kHost, target);
    p.InjectServerRpc(device, *player, player->SetSkinServerRpc, args);
  }
};

TEST_F(PlayerTest, OwnersSavedNamesReplaceTheSpawnersNames) {
  p.LoadProfile(kHost, {.PlayerName = "Boss#77"});
  p.LoadProfile(kAnn, {.PlayerName = " Sam#1234 "});
  ASSERT_TRUE(p.StartWithPlayers());

  EXPECT_TRUE(NameEverywhere(0, "Boss"));
  EXPECT_TRUE(NameEverywhere(kAnn, "Sam"));
  EXPECT_TRUE(NameEverywhere(kBob, "Player 3"));  // profile still loading: the per-slot name stands
  EXPECT_EQ(P(kBob, kAnn)->gameObject().name(), "Player 2 - Sam");
  auto* label = P(kBob, kAnn)->playerNamePlate->playerNameText.Get();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Sam");

  // A name that cleans to nothing is never sent; a long one arrives as the profile keeps it.
  p.LoadProfile(kBob, {.PlayerName = "<<\x01>>"});
  p.Frames(5);
  EXPECT_TRUE(NameEverywhere(kBob, "Player 3"));
  p.LoadProfile(kBob, {.PlayerName = std::string(40, 'z')});
  EXPECT_TRUE(NameEverywhere(kBob, std::string(20, 'z')));

  // Once the owner's name is in, a later initialisation keeps it.
  p.On(kHost, [&] { P(kHost, kAnn)->InitializeServer(1, "Player 2"); });
  p.Frames(3);
  EXPECT_TRUE(NameEverywhere(kAnn, "Sam"));

  // A second load with the same saved name sends nothing: the host's own change stands.
  p.On(kHost, [&] { P(kHost, kAnn)->SetPlayerNameServer("Chosen"); });
  ASSERT_TRUE(NameEverywhere(kAnn, "Chosen"));
  p.LoadProfile(kAnn, {.PlayerName = "Sam#1234"});
  p.Frames(5);
  EXPECT_TRUE(NameEverywhere(kAnn, "Chosen"));
  p.LoadProfile(kAnn, {.PlayerName = "Samantha"});
  EXPECT_TRUE(NameEverywhere(kAnn, "Samantha"));
}

TEST_F(PlayerTest, HostFallsBackToPerSlotNamesOnlyForBlankNames) {
  ASSERT_TRUE(p.StartWithPlayers());
  p.On(kHost, [&] {
    P(kHost, kAnn)->SetPlayerNameServer(" \t<>\x02 ");
    EXPECT_EQ(P(kHost, kAnn)->PlayerName(), "Player 2");
  });
  p.On(kAnn, [&] {
    P(kAnn, kAnn)->SetPlayerNameServer("ignored off the host");
    P(kAnn, kAnn)->InitializeServer(3, "Nope");
  });
  EXPECT_TRUE(p.dev(kAnn).log().Contains("[ImitorPlayer] InitializeServer can only be called by the server."));
  EXPECT_TRUE(NameEverywhere(kAnn, "Player 2"));
  EXPECT_EQ(P(kAnn, kAnn)->PlayerIndex(), 1);
}

TEST_F(PlayerTest, UninitializedPlayerShowsPlayerAndHasNoModel) {
  ASSERT_TRUE(p.StartAll());
  p.On(kHost, [&] {
    auto* object = net::NetObject::Instantiate(scenes::PlayerTemplate());
    ASSERT_TRUE(object->SpawnAsPlayer(kAnn));
  });
  ASSERT_TRUE(Everywhere(kAnn, [](ImitorPlayer& pl) { return pl.PlayerIndex() == -1; }));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(P(i, kAnn)->PlayerName(), "Player");
    EXPECT_EQ(P(i, kAnn)->gameObject().name(), "Player - Player");
    EXPECT_EQ(P(i, kAnn)->CharacterInstance(), nullptr);
  }
}

TEST_F(PlayerTest, SkinRequestsAreCheckedAgainstTheProfileAndTheDatabase) {
  profile::PlayerData ann{.PlayerName = "Ann", .SelectedSkin = "Pabu", .OwnedSkins = {"Pabu", "Man2"}};
  p.LoadProfile(kAnn, ann);
  ASSERT_TRUE(p.StartWithPlayers());
  engine::GameObject* before = P(kHost, kAnn)->CharacterInstance();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->name(), "Pabu");

  // Unowned: refused on the owner, nothing sent.
  p.On(kAnn, [&] { P(kAnn, kAnn)->RequestSkin("Woman2"); });
  EXPECT_TRUE(p.dev(kAnn).log().Contains("[ImitorPlayer] Cannot select unowned skin 'Woman2'."));
  // Owned: saved in the profile and worn everywhere, with its own model.
  p.On(kAnn, [&] { P(kAnn, kAnn)->RequestSkin(CharacterSkin::Man2); });
  ASSERT_TRUE(SkinEverywhere(kAnn, "Man2"));
  EXPECT_EQ(p.profile(kAnn).SelectedSkinId(), "Man2");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(P(i, kAnn)->CharacterInstance()->name(), "Man2");
  EXPECT_EQ(P(kHost, kAnn)->Skin(), CharacterSkin::Man2);

  // Ids are exact: the wrong case is ignored on the owner without a word.
  p.dev(kAnn).log().Clear();
  p.On(kAnn, [&] { P(kAnn, kAnn)->RequestSkin("pabu"); });
  EXPECT_TRUE(p.dev(kAnn).log().Lines(engine::LogLevel::Warning).empty());

  // Only the owner may ask: refused at send, and dropped by the host when it comes from another.
  p.On(kBob, [&] { P(kBob, kAnn)->RequestSkin("Pabu"); });
  EXPECT_TRUE(p.dev(kBob).log().Contains("[ImitorPlayer] Only the owning player can change skin."));
  SendSkinAs(kBob, kAnn, u"Pabu");
  p.Frames(5);
  EXPECT_TRUE(SkinEverywhere(kAnn, "Man2"));
  SendSkinAs(kAnn, kAnn, u"Pabu");  // the same bytes from the owner are taken
  EXPECT_TRUE(SkinEverywhere(kAnn, "Pabu"));
}

TEST_F(PlayerTest, WhileTheProfileLoadsSkinsAreSentUncheckedAndUnsaved) {
  ASSERT_TRUE(p.StartWithPlayers());
  p.On(kBob, [&] { P(kBob, kBob)->RequestSkin("WoPabu"); });
  EXPECT_TRUE(SkinEverywhere(kBob, "WoPabu"));
  EXPECT_FALSE(p.profile(kBob).Data().has_value());

  // Once loaded, the owner pushes its saved skin.
  p.LoadProfile(kBob, {.SelectedSkin = "Woman2", .OwnedSkins = {"Pabu", "Woman2"}});
  EXPECT_TRUE(SkinEverywhere(kBob, "Woman2"));
}

TEST_F(PlayerTest, WithoutASkinDatabaseOnlyBuiltInIdsAreValidAndAllWearTheDefault) {
  ASSERT_TRUE(p.StartWithPlayers());
  for (std::size_t i = 0; i < 3; ++i)
    for (net::ClientId id = 0; id < 3; ++id) P(i, id)->skinDatabase = nullptr;
  engine::GameObject* model = P(kAnn, kAnn)->CharacterInstance();

  p.On(kAnn, [&] { P(kAnn, kAnn)->RequestSkin("Woman2"); });
  ASSERT_TRUE(SkinEverywhere(kAnn, "Woman2"));
  EXPECT_EQ(P(kAnn, kAnn)->CharacterInstance(), model);  // the same template: the model is untouched

  p.dev(kHost).log().Clear();
  SendSkinAs(kAnn, kAnn, u"woman2");
  ASSERT_TRUE(p.Run([&] { return p.dev(kHost).log().Contains("[ImitorPlayer] Invalid skin requested: woman2"); }));
  EXPECT_TRUE(SkinEverywhere(kAnn, "Woman2"));
}

TEST_F(PlayerTest, TemplatesWithNetworkingPartsAreRefusedAndTheModelStays) {
  ASSERT_TRUE(p.StartWithPlayers());
  p.On(kHost, [&] {
    ImitorPlayer* player = P(kHost, kAnn);
    engine::GameObject* model = player->CharacterInstance();
    player->skinDatabase = nullptr;
    player->m_DefaultSkin = std::make_shared<const engine::Prefab>(
        engine::Prefab{"Networked", [](engine::GameObject& root) { root.AddComponent<net::NetObject>(); }});
    player->SetSkinServer("Man2");
    EXPECT_EQ(player->CharacterInstance(), model);
    EXPECT_TRUE(p.dev(kHost).log().ContainsPrefix("[ImitorPlayer] Character template 'Networked' carries networking"));

    // A template that fails to build says why, and the model still stays.
    player->m_DefaultSkin = std::make_shared<const engine::Prefab>(engine::Prefab{
        "Broken", [](engine::GameObject&) { throw engine::InvalidOperationException("mesh file missing"); }});
    player->SetSkinServer("Woman2");
    EXPECT_EQ(player->CharacterInstance(), model);
    EXPECT_TRUE(p.dev(kHost).log().ContainsPrefix("[ImitorPlayer] Character template 'Broken' could not be built"));
    EXPECT_FALSE(p.dev(kHost).log().ContainsPrefix("[ImitorPlayer] Character template 'Broken' carries"));
    bool causeLogged = false;
    for (const auto& e : p.dev(kHost).log().Entries())
      causeLogged |= e.text.find("mesh file missing") != std::string::npos;
    EXPECT_TRUE(causeLogged);
  });
}

TEST_F(PlayerTest, SingingAndIdleCrossFadeOnTheModelsAnimator) {
  ASSERT_TRUE(p.StartWithPlayers());
  p.On(kBob, [&] {
    ImitorPlayer* player = P(kBob, kAnn);
    auto* animator = player->CharacterInstance()->GetComponentInChildren<anim::Animator>(true);
    ASSERT_NE(animator, nullptr);
    player->PlaySingingAnimation();
    EXPECT_EQ(animator->nextState(), "Singing");
    animator->Advance(1);
    EXPECT_EQ(animator->currentState(), "Singing");
    player->StopSingingAnimation();
    EXPECT_EQ(animator->nextState(), "Happy Idle");
    player->singingAnimationState = "Dancing";
    player->PlaySingingAnimation();
    EXPECT_TRUE(p.dev(kBob).log().Contains("[ImitorPlayer] Animation state 'Dancing' not found on Player 2."));
  });
}

TEST_F(PlayerTest, OnlyTheOwnerHoldsItsTakeAndItGoesWithTheObject) {
  ASSERT_TRUE(p.StartWithPlayers());
  engine::Handle<audio::AudioClip> first, second;
  p.On(kAnn, [&] {
    first = audio::AudioClip::Create("take1", 66150, 1, 44100);
    second = audio::AudioClip::Create("take2", 100, 1, 44100);
    P(kAnn, kAnn)->SetRecording(first.Get());
    EXPECT_TRUE(p.dev(kAnn).log().Contains(
        "[ImitorPlayer] Recording assigned to local player. ClientId: 1, Duration: 1.50s"));
    P(kAnn, kAnn)->SetRecording(first.Get());  // the same take again is kept
    EXPECT_FALSE(first.IsGone());
    P(kAnn, kAnn)->SetRecording(second.Get());
    EXPECT_TRUE(first.IsGone());
    P(kAnn, kBob)->SetRecording(second.Get());
    EXPECT_TRUE(p.dev(kAnn).log().Contains("[ImitorPlayer] Attempted to set recording on a non-local player."));
    EXPECT_EQ(P(kAnn, kBob)->Recording(), nullptr);
  });
  p.On(kAnn, [&] { p.core(kAnn).Shutdown(); });
  ASSERT_TRUE(p.Run([&] { return !p.core(kAnn).IsRunning(); }));
  EXPECT_TRUE(second.IsGone());
}

TEST_F(PlayerTest, NamePlateFacesAwayFromTheMainCamera) {
  ASSERT_TRUE(p.StartWithPlayers());
  p.Frames(1);
  PlayerNamePlate* plate = P(kBob, 0)->playerNamePlate.Get();
  engine::Vec3 camera = p.dev(kBob).FindObjectByName("Main Camera")->transform().position();
  engine::Vec3 away = (plate->transform().position() - camera).Normalized();
  engine::Vec3 forward = plate->transform().forward();
  EXPECT_NEAR(forward.x, away.x, 1e-4f);
  EXPECT_NEAR(forward.y, away.y, 1e-4f);
  EXPECT_NEAR(forward.z, away.z, 1e-4f);
  EXPECT_LT(forward.x, 0);  // the host's plate stands left of the camera
}

}  // namespace
}  // namespace hummbox::match
