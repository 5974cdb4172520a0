// Sharing an invite from the game scene's lobby: the picture written, the message and title the
// share sheet gets, the parts hidden for the capture and put back as they were — after a failed
// capture and a destroyed share manager too — and one share at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "match/ImitorUIManager.h"
#include "multiplayer/ShareManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Party.h"
#include "platform/share/ShareSheet.h"
#include "platform/store/Store.h"
#include "platform/ui/Png.h"
#include "platform/ui/Screen.h"
#include "scenes/LocalParty.h"

namespace hummbox::multiplayer {
namespace {

namespace fs = std::filesystem;

// The whole text is compared with equality, so a changed word, emoji or line break in the invite
// fails the first test. The part from "Get Hummbox:" on is what a blank link removes, as the last
// test shows.
constexpr const char* kMessage =
    "\U0001F3A4 Join my Hummbox!\n\nParty Code: LOCAL1\n\nOpen Hummbox and join the party using this code! "
    "\U0001F389\n\nGet Hummbox:\nhttps://store.hummbox.invalid/store/apps/details?id=com.hummbox.game";

// Each test runs in a two-player local party and acts on device 0, the host, whose scene holds the
// lobby screen and the share manager. Code that touches that scene goes through party.On(0, ...).
// `hud` and `share` are plain pointers into the scene, so a test that destroys one of them must
// not use it again, nor call Finish() once `share` is gone.
class InviteShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size is set before the scene starts; the first test expects the picture to have exactly
    // these dimensions.
    party.On(0, [] { ui::Screen::Current().SetSize(270, 480); });  // a small picture draws fast
    ASSERT_TRUE(party.StartWithPlayers());
    hud = party.On(0, [&] { return party.dev(0).FindObjectOfType<match::ImitorUIManager>(); });
    ASSERT_NE(hud, nullptr);
    share = hud->shareManager.Get();
    ASSERT_NE(share, nullptr);
  }
  engine::Device& host() { return party.dev(0); }
  const std::vector<share::ShareRecord>& shares() { return share::ShareSheet::Of(host()).shares(); }
  fs::path Picture() { return host().app().persistentDataPath() / ShareManager::kImageFileName; }
  void PressShare() {
    // The assertion sits in a lambda, so a failed press marks the test as failed but returns only
    // from the lambda; the calling test runs on.
    party.On(0, [&] { ASSERT_TRUE(hud->sharePartyButton.Get()->Press()); });
  }
  bool Visible(const engine::Handle<ui::Button>& b) { return b.Get()->gameObject().activeSelf(); }
  // Steps until the share in flight is over (bounded).
  bool Finish() {
    // Gives false when the share is still running at the bound, so callers wrap it in ASSERT_TRUE.
    // It reads `share` on each check, which must still be alive.
    return party.Run([&] { return !share->IsSharing(); }, 2);
  }

  scenes::LocalParty party{{.players = 2}};
  match::ImitorUIManager* hud = nullptr;
  ShareManager* share = nullptr;
};

TEST_F(InviteShareTest, TheShareButtonSharesAPictureOfTheLobbyWithTheInvite) {
  ASSERT_TRUE(Visible(hud->sharePartyButton));
  PressShare();
  EXPECT_TRUE(share->IsSharing());
  // No frame is stepped between the press and these checks, so the parts have to be hidden within
  // the press itself, ahead of any capture.
  EXPECT_FALSE(Visible(hud->sharePartyButton));  // hidden for the capture
  EXPECT_FALSE(Visible(hud->leavePartyButton));
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(Visible(hud->sharePartyButton));
  EXPECT_TRUE(Visible(hud->leavePartyButton));
  ASSERT_EQ(shares().size(), 1u);
  const share::ShareRecord& sent = shares()[0];
  EXPECT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(sent.message, kMessage);
  EXPECT_EQ(sent.title, "\U0001F3A4 Hummbox!");
  auto png = ui::ReadPngRgb(Picture());
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 270);
  EXPECT_EQ(png->height, 480);
}

// A request made during a capture is dropped, not queued: one share is recorded after two
// requests, and only a press made once the first is over brings the count to 2.
TEST_F(InviteShareTest, APressWhileACaptureRunsIsIgnored) {
  PressShare();
  // The button itself is hidden now; another binding (ShareButton) still reaches the manager.
  party.On(0, [&] { share->ShareButton(); });
  EXPECT_TRUE(share->IsSharing());
  ASSERT_TRUE(Finish());
  // The extra frames give a wrongly queued second share time to show up before the count is read.
  party.party().StepFrames(3);
  EXPECT_EQ(shares().size(), 1u);
  PressShare();  // the next press after it counts
  ASSERT_TRUE(Finish());
  EXPECT_EQ(shares().size(), 2u);
}

TEST_F(InviteShareTest, EachPartComesBackAsItWasAndUnsetEntriesAreSkipped) {
  engine::GameObject* shown = nullptr;
  engine::GameObject* hiddenBefore = nullptr;
  party.On(0, [&] {
    shown = host().CreateObject("Shown", &hud->gameObject());
    hiddenBefore = host().CreateObject("HiddenBefore", &hud->gameObject());
    hiddenBefore->SetActive(false);
    engine::GameObject* gone = host().CreateObject("Gone");
    // Four kinds of entry: a visible object, an unset one, one destroyed below while still listed,
    // and one already hidden. Hiding and restoring must pass over the second and third without
    // stopping, or the later entries would be missed.
    share->m_UIToDisableOnShare = {shown, nullptr, gone, hiddenBefore};
    host().DestroyImmediate(gone);
  });
  PressShare();
  EXPECT_FALSE(shown->activeSelf());
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(shown->activeSelf());
  // Restoring must use the state noted before the capture; switching every entry on would show
  // this one.
  EXPECT_FALSE(hiddenBefore->activeSelf());  // hidden on purpose: it stays hidden
  EXPECT_EQ(shares().size(), 1u);
}

TEST_F(InviteShareTest, AFailedCaptureSharesNothingAndPutsThePartsBack) {
  fs::create_directories(Picture());  // a folder where the picture goes: the write fails
  PressShare();
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(shares().empty());
  EXPECT_TRUE(host().log().Contains("[ShareManager] Could not capture the screen; nothing was shared."));
  EXPECT_TRUE(Visible(hud->sharePartyButton));
  EXPECT_TRUE(Visible(hud->leavePartyButton));
  // The folder is empty, so remove() deletes it and frees the path for the next picture.
  fs::remove(Picture());
  PressShare();  // not left busy
  ASSERT_TRUE(Finish());
  EXPECT_EQ(shares().size(), 1u);
}

TEST_F(InviteShareTest, DestroyedMidCaptureItStillPutsThePartsBack) {
  PressShare();
  ASSERT_FALSE(Visible(hud->leavePartyButton));
  // Destroying the manager ends the share with no later frame to tidy up in, so the parts must be
  // back by the time this call returns. `share` dangles from here on; the checks below go through
  // `hud` and the host.
  party.On(0, [&] { host().DestroyImmediate(&share->gameObject()); });
  EXPECT_TRUE(Visible(hud->leavePartyButton));
  EXPECT_TRUE(Visible(hud->sharePartyButton));
  party.party().StepFrames(3);
  EXPECT_TRUE(shares().empty());
}

// The conditions are met one after the other: without a SessionManager the first warning appears,
// and with one but no joined room the second. Both requests must end before anything starts, so
// the manager is not busy, no share is recorded and no picture file exists.
TEST(InviteShare, NoRoomMeansAWarningAndNoCapture) {
  struct Case {
    const char* why;
    bool sessionManager;
    const char* warning;
  } cases[] = {
      {"no room controller", false, "[ShareManager] SessionManager is not available."},
      {"not in a room", true, "[ShareManager] No active party session code."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    engine::Party party;
    engine::Device& dev = party.AddDevice("phone");
    engine::DeviceScope scope(dev);
    if (c.sessionManager) dev.CreateObject("SessionManager")->AddComponent<SessionManager>();
    auto* share = dev.CreateObject("ShareManager")->AddComponent<ShareManager>();
    share->SharePartyButton();
    party.StepFrames(3);
    EXPECT_TRUE(dev.log().Contains(c.warning));
    EXPECT_FALSE(share->IsSharing());
    EXPECT_TRUE(share::ShareSheet::Of(dev).shares().empty());
    EXPECT_FALSE(fs::exists(dev.app().persistentDataPath() / ShareManager::kImageFileName));
  }
}

TEST(InviteShare, TheMessageLeavesOutABlankLink) {
  // A single space counts as blank, not just an empty string. The heading and the line breaks
  // before the link go too, so the text ends at the last emoji.
  EXPECT_EQ(ShareManager::InviteMessage("ABC123", " "),
            "\U0001F3A4 Join my Hummbox!\n\nParty Code: ABC123\n\nOpen Hummbox and join the party using this code! "
            "\U0001F389");
}

}  // namespace
}  // namespace hummbox::multiplayer
