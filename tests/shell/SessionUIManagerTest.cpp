// The main menu's room panel on one device of a local party over the in-process backend: the
// gate stopping a press at its first failing condition, the microphone pop-up's grant, refusal
// and close, the code and capacity fields with odd input, presses faster than the panel, the
// coin-flip interstitial and when it is counted, the start-up chain's texts during a press, and how
// long status texts stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Text.h"
#include "platform/permission/Permissions.h"
#include "platform/settings/ServiceSettings.h"
#include "scenes/LocalParty.h"
#include "services/AdsManager.h"
#include "services/InterstitialAds.h"
#include "shell/MainMenuManager.h"
#include "shell/SessionUIManager.h"

namespace hummbox::multiplayer {
namespace {

using permission::Answer;
using permission::Status;

// Presses the room panel's buttons on a one-player party and checks what the player sees against
// the calls that reach the backend. The backend's hooks hold, fail or count those calls, which
// lets a test stop an operation midway, look at the panel and then release it. A press passes the
// busy, room and ticket checks, then microphone access, then perhaps an advertisement, and last
// the check of its own field before a room call is made. Tests arrange all the stages but the one
// they are about, often with a field value that ends the press before any call.
class RoomPanel : public ::testing::Test {
 protected:
  RoomPanel() : party({.players = 1}) {}
  void SetUp() override {
    // The start-up chain has to be over first, since a press made while it runs waits for it and
    // shows its texts.
    ASSERT_TRUE(party.WaitInitialized());
    Frames(2);
    ASSERT_NE(panel(), nullptr);
  }

  template <class F>
  decltype(auto) On(F&& f) {
    // Runs the callable on device 0 and returns exactly what it returns, references included, so
    // tests can pass tasks and values straight through.
    return party.On(0, std::forward<F>(f));
  }
  engine::Device& dev() { return party.dev(0); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) party.StepFrame();
  }
  // The panel of the menu shown now (a new one after the menu reloads).
  SessionUIManager* panel() { return dev().FindObjectOfType<SessionUIManager>(true); }
  permission::Permissions& perms() { return permission::Permissions::Of(dev()); }
  void Grant() { perms().SetStatus(permission::kRecordAudio, Status::Granted); }
  server::embedded::ServiceHooks& rooms() { return party.online(0)->rooms.Hooks(); }
  // Sums the three calls that can put a player in a room, so one number shows whether any button
  // got through, even to the wrong call.
  std::size_t RoomCalls() {
    return rooms().CountOf("CreateRoom") + rooms().CountOf("JoinRoomByCode") + rooms().CountOf("MatchOrCreateRoom");
  }
  SessionManager& session() { return party.session(0); }

  // A press as the player makes it; false when the button would not react.
  bool Press(engine::Handle<ui::Button> SessionUIManager::*button) {
    bool pressed = On([&] { return (panel()->*button)->Press(); });
    // Every press costs one frame, so its first effects are visible when this returns. Presses
    // that must share a frame go to the buttons directly.
    party.StepFrame();
    return pressed;
  }
  std::string Status() {
    SessionUIManager* p = panel();
    // A hidden status reads as empty even if its text object still holds old words, so "" means
    // the player sees nothing.
    return p->m_StatusGameObject->activeSelf() ? p->m_StatusText->text() : "";
  }
  bool PopupShown() { return panel()->m_MicrophonePermissionPopup->activeSelf(); }
  bool ControlsLocked() {
    SessionUIManager* p = panel();
    // True only when all five controls are off; a single usable one makes it false.
    return !p->m_QuickPlayButton->interactable() && !p->m_CreateSessionButton->interactable() &&
           !p->m_JoinSessionButton->interactable() && !p->m_SessionCodeInput->interactable() &&
           !p->m_MaxPlayersInput->interactable();
  }
  // Nothing pending, nothing running and the controls not locked, which is the state every
  // finished or refused press must return to.
  bool Idle() { return !panel()->IsRoomActionPending() && !panel()->IsBusy() && !ControlsLocked(); }
  void SetCode(const std::string& code) {
    On([&] { panel()->m_SessionCodeInput->SetText(code); });
  }
  // Until the room controller is idle again, in real time (the backend answers in real time).
  bool SettleRooms() {
    return party.WaitReal([&] { return !session().IsSessionBusy() && !panel()->IsRoomActionPending(); }, 20);
  }
  std::size_t EventsNamed(const std::string& name) {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : analytics::Analytics::Of(dev()).ReadEvents()) n += e.name == name;
    return n;
  }

  scenes::LocalParty party;
};

using Button = engine::Handle<ui::Button> SessionUIManager::*;
const Button kRoomButtons[] = {&SessionUIManager::m_QuickPlayButton, &SessionUIManager::m_CreateSessionButton,
                               &SessionUIManager::m_JoinSessionButton};

TEST_F(RoomPanel, TheGateStopsEachPressAtItsFirstFailingCondition) {
  // Access and a code are given up front, so nothing but the arranged condition can stop a press.
  Grant();
  SetCode("ABCDEF");
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    bool ticketsPanel;
  };
  // Lives outside the cases because one lambda starts this join and another waits for its end.
  engine::Task<std::shared_ptr<sessions::Room>> held;
  std::vector<Case> cases = {
      {"room controller busy",
       [&] {
         rooms().HoldNext("JoinRoomByCode");
         // Goes to the room controller directly and not through the panel, so the panel itself has
         // nothing pending and the gate must notice the controller's state.
         held = On([&] { return session().JoinSessionByCode("QQQQQQ"); });
         ASSERT_TRUE(session().IsSessionBusy());
       },
       [&] {
         rooms().ReleaseHeld();
         ASSERT_TRUE(party.WaitReal([&] { return held.IsCompleted() && !session().IsSessionBusy(); }, 20));
       },
       false},
      {"already in a room", [&] { session().BeginHostedRoom("ROOM01", true); },
       [&] {
         auto leave = On([&] { return session().LeaveSession(); });
         ASSERT_TRUE(party.WaitReal([&] { return leave.IsCompleted(); }, 20));
       },
       false},
      {"no ticket", [&] { On([&] { party.profile(0).SetPlayerTickets(0); }); },
       [&] { On([&] { party.profile(0).SetPlayerTickets(5); }); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    Frames(2);
    // Read after arranging, as the busy case has already sent a join of its own.
    std::size_t calls = RoomCalls();
    std::string status = Status();
    for (Button b : kRoomButtons) {
      // The button still reacts; it is the gate behind it that drops the press.
      EXPECT_TRUE(Press(b));
      EXPECT_EQ(RoomCalls(), calls);
      EXPECT_EQ(Status(), status) << "an ignored press says nothing";
      EXPECT_FALSE(PopupShown());
      EXPECT_TRUE(Idle());
      EXPECT_EQ(panel()->gameObject().Root()->FindDeep("BuyTicketsPanel")->activeSelf(), c.ticketsPanel);
      // Closes the tickets panel that the no-ticket case opens, so the next button starts from the
      // same menu.
      On([] { shell::MainMenuManager::Instance()->ShowMainMenu(); });
    }
    EXPECT_EQ(perms().dialogsShown(), 0) << "the microphone is asked about only after the ticket";
    c.undo();
    Frames(2);
  }
}

TEST_F(RoomPanel, WithoutAccessThePopupAsksAndARefusalEndsThePressQuietly) {
  // Dialogs now stay open until the test answers them, which leaves time to look at the panel in
  // between.
  perms().SetNeverAnswer(true);
  SetCode("ABCDEF");
  for (Button b : kRoomButtons) {
    // From the second round on, the pop-up is still up from the refusal before, and the room
    // buttons must work all the same.
    ASSERT_TRUE(Press(b));
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(ControlsLocked());
    EXPECT_TRUE(panel()->IsRoomActionPending());
    EXPECT_EQ(RoomCalls(), 0u);
    // The pop-up's button asks once; while the dialog is up it does not ask again.
    EXPECT_TRUE(Press(&SessionUIManager::m_EnableMicrophoneButton));
    // False because the button is switched off while the system dialog is open.
    EXPECT_FALSE(Press(&SessionUIManager::m_EnableMicrophoneButton));
    ASSERT_NE(perms().OpenDialog(), nullptr);
    On([&] { perms().AnswerDialog(Answer::Dismissed); });
    Frames(2);
    EXPECT_TRUE(PopupShown()) << "a refusal leaves the pop-up up with its button usable";
    EXPECT_TRUE(panel()->m_EnableMicrophoneButton->interactable());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(RoomCalls(), 0u);
  }
  // One dialog for each of the three rounds: a refusal can be asked about again, and the repeated
  // press in a round opened none.
  EXPECT_EQ(perms().dialogsShown(), 3);
}

TEST_F(RoomPanel, AGrantFromThePopupLetsTheWaitingPressGoOn) {
  perms().SetNeverAnswer(true);
  // Blanks and lower case on purpose: the request below must carry ZZZZZZ.
  SetCode("  zzzzzz ");
  ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
  ASSERT_TRUE(Press(&SessionUIManager::m_EnableMicrophoneButton));
  // Set before the answer, because the grant sends the join and the controls have to be seen
  // locked while it is under way.
  rooms().HoldNext("JoinRoomByCode");
  On([&] { perms().AnswerDialog(Answer::Granted); });
  ASSERT_TRUE(party.Run([&] { return RoomCalls() == 1; }, 2));
  EXPECT_FALSE(PopupShown());
  EXPECT_NE(rooms().BodiesOf("JoinRoomByCode").at(0).find("ZZZZZZ"), std::string::npos);
  EXPECT_TRUE(ControlsLocked());
  rooms().ReleaseHeld();
  ASSERT_TRUE(SettleRooms());
  Frames(2);
  // The fallback "?" matches no status, so this also demands that the join failed and left an
  // error.
  EXPECT_EQ(Status(), session().LastJoinError().value_or("?"));
  EXPECT_TRUE(Idle());

  // Granted in the system settings while the pop-up was up: its button lets the press go on.
  perms().SetStatus(permission::kRecordAudio, Status::NotAsked);
  ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
  perms().SetStatus(permission::kRecordAudio, Status::Granted);
  // Cleared before the button is pressed, so the count of 1 below belongs to this press and not to
  // the join above.
  rooms().ClearCalls();
  ASSERT_TRUE(Press(&SessionUIManager::m_EnableMicrophoneButton));
  EXPECT_FALSE(PopupShown());
  EXPECT_TRUE(party.WaitReal([&] { return RoomCalls() == 1; }, 5));
  ASSERT_TRUE(SettleRooms());
}

TEST_F(RoomPanel, ClosingThePopupEndsTheWaitUnlessTheSystemIsStillAsking) {
  perms().SetNeverAnswer(true);
  SetCode("zzzzzz");
  ASSERT_TRUE(Press(&SessionUIManager::m_CreateSessionButton));
  // No dialog is open here, so nothing could still answer the press and closing the pop-up ends
  // it.
  On([&] { panel()->HideMicrophonePermissionPopup(); });
  Frames(2);
  EXPECT_FALSE(PopupShown()) << "a closed pop-up stays closed";
  EXPECT_TRUE(Idle()) << "the room buttons work again";

  // With the system dialog up, closing the pop-up leaves the press to the dialog's answer.
  ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
  EXPECT_TRUE(PopupShown());
  ASSERT_TRUE(Press(&SessionUIManager::m_EnableMicrophoneButton));
  On([&] { panel()->HideMicrophonePermissionPopup(); });
  Frames(2);
  EXPECT_TRUE(panel()->IsRoomActionPending());
  // Pending and unlocked at once: the buttons react again, yet the press that waits for the dialog
  // still bars a new one.
  EXPECT_FALSE(ControlsLocked());
  EXPECT_TRUE(Press(&SessionUIManager::m_QuickPlayButton));
  EXPECT_EQ(RoomCalls(), 0u) << "a press while one is pending is ignored";
  On([&] { perms().AnswerDialog(Answer::Granted); });
  ASSERT_TRUE(party.Run([&] { return RoomCalls() == 1; }, 2));
  // The grant completes the join that was waiting, not the quick play pressed in the meantime.
  EXPECT_EQ(rooms().CountOf("JoinRoomByCode"), 1u) << "the grant is not swallowed by the close";
  ASSERT_TRUE(SettleRooms());
  EXPECT_TRUE(Idle());
}

TEST_F(RoomPanel, APressWaitingForTheMicrophoneEndsWhenThePanelGoes) {
  perms().SetNeverAnswer(true);
  ASSERT_TRUE(Press(&SessionUIManager::m_QuickPlayButton));
  ASSERT_TRUE(Press(&SessionUIManager::m_EnableMicrophoneButton));
  // Replaces the panel while its press still waits for the dialog, so the press must end with the
  // old panel and not carry over to the new one.
  On([&] { dev().scenes().LoadSceneNow("MainMenu"); });
  Frames(3);
  EXPECT_TRUE(Idle()) << "the new menu's panel starts idle";
  EXPECT_FALSE(PopupShown());
  // The system's late answer reaches a panel that is gone, and nothing follows from it.
  On([&] { perms().AnswerDialog(Answer::Granted); });
  Frames(3);
  // A press that had outlived its panel would have gone on to a room call after the grant.
  EXPECT_EQ(RoomCalls(), 0u);
  EXPECT_TRUE(Idle());
  EXPECT_FLOAT_EQ(dev().time().timeScale(), 1);
}

TEST_F(RoomPanel, TheCodeFieldTakesAnyTextAndPassesItTrimmed) {
  Grant();
  struct Case {
    std::string typed, sent;
  } cases[] = {
      {"", ""},
      {"   \t ", ""},
      {"  abc123  ", "abc123"},
      {"\xF0\x9F\x8E\xA4 mic \xF0\x9F\x8E\xA4", "\xF0\x9F\x8E\xA4 mic \xF0\x9F\x8E\xA4"},
      {std::string(1000, 'x'), std::string(1000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 20));
    rooms().ClearCalls();
    SetCode(c.typed);
    // A code that is blank after trimming is refused by the panel itself, without a call to the
    // backend.
    if (c.sent.empty()) {
      ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
      EXPECT_EQ(Status(), "Enter a session code.");
      EXPECT_EQ(RoomCalls(), 0u);
      EXPECT_TRUE(Idle());
      continue;
    }
    // Held so that the joining text can be read before the backend's answer replaces it.
    rooms().HoldNext("JoinRoomByCode");
    ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
    // The panel's own text, or the room controller's that follows it at once.
    EXPECT_TRUE(Status() == "Joining session " + c.sent + "..." || Status() == "Joining room by code...") << Status();
    if (RoomCalls() == 1) {
      std::string body = rooms().BodiesOf("JoinRoomByCode").at(0);
      // Codes are sent in upper case, so "abc123" must appear as ABC123. Inner blanks and
      // characters outside ASCII go through as typed.
      EXPECT_NE(body.find(engine::text::ToUpperAscii(c.sent)), std::string::npos) << body.substr(0, 80);
    }
    rooms().ReleaseHeld();
    ASSERT_TRUE(SettleRooms());
    Frames(2);
    ASSERT_TRUE(session().LastJoinError().has_value());
    EXPECT_EQ(Status(), *session().LastJoinError());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(dev().scenes().ActiveSceneName(), "MainMenu");
  }
}

TEST_F(RoomPanel, TheCapacityFieldTakesWholeNumbersAndRefusesOthersWithTheirText) {
  Grant();
  // The accepted range is 2 to 4, so 1 and 5 sit just outside it. The field's filter drops letters
  // and blanks but lets signs through, so "+" gets as far as the number check. 99999999999 fails
  // there too, being larger than a 32-bit integer can hold.
  struct Case {
    std::string text;
    bool typed;  // through the field's own filter, or set by the designer as it stands
    std::string shown, status;
  } cases[] = {
      {"", true, "", "Enter the maximum number of players."},
      {" abc ", true, "", "Enter the maximum number of players."},
      {"1", true, "1", "Minimum players is 2."},
      {"-3", true, "-3", "Minimum players is 2."},
      {"5", true, "5", "Maximum players is 4."},
      {"99999999999", true, "99999999999", "Max players must be a number."},
      {"+", true, "+", "Max players must be a number."},
      {"abc", false, "abc", "Max players must be a number."},
      {" 2 ", false, " 2 ", "Creating room..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rooms().ClearCalls();
    On([&] {
      ui::InputField* field = panel()->m_MaxPlayersInput.Get();
      // SetText passes through the filter; the other setter stores the text as it stands, which is
      // how "abc" and " 2 " can reach the panel's own check.
      if (c.typed)
        field->SetText(c.text);
      else
        field->SetTextWithoutNotify(c.text);
    });
    EXPECT_EQ(panel()->m_MaxPlayersInput->text(), c.shown);
    // The expected text doubles as the switch: the one row that passes the check is the one that
    // must send a call.
    bool creates = c.status == "Creating room...";
    if (creates) rooms().HoldNext("CreateRoom");
    ASSERT_TRUE(Press(&SessionUIManager::m_CreateSessionButton));
    if (creates)
      EXPECT_TRUE(Status() == c.status || Status() == "Creating private room...") << Status();
    else
      EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(RoomCalls(), creates ? 1u : 0u);
    if (creates) {
      // The blanks around " 2 " are ignored and the number itself is sent.
      EXPECT_NE(rooms().BodiesOf("CreateRoom").at(0).find("\"maxPlayers\":2"), std::string::npos)
          << rooms().BodiesOf("CreateRoom").at(0);
      rooms().ReleaseHeld();
    } else {
      EXPECT_TRUE(Idle());
    }
  }
}

TEST_F(RoomPanel, PressesFasterThanThePanelStartOneOperationAndNoneIsLost) {
  Grant();
  SetCode("zzzzzz");
  rooms().HoldNext("JoinRoomByCode");
  // All fifteen presses happen in one go with no frame between them, so the panel must bar the
  // later ones at the first press and not a frame later.
  On([&] {
    for (int i = 0; i < 5; ++i)
      for (Button b : {&SessionUIManager::m_JoinSessionButton, &SessionUIManager::m_QuickPlayButton,
                       &SessionUIManager::m_CreateSessionButton})
        (panel()->*b)->Press();
  });
  ASSERT_TRUE(party.WaitReal([&] { return RoomCalls() == 1; }, 5));
  // Extra frames give a wrongly queued second press time to show itself.
  Frames(3);
  EXPECT_EQ(RoomCalls(), 1u);
  EXPECT_EQ(rooms().CountOf("JoinRoomByCode"), 1u) << "the first press wins";
  rooms().ReleaseHeld();
  ASSERT_TRUE(SettleRooms());
  Frames(2);
  EXPECT_TRUE(Idle());
  // The next press is taken at once.
  rooms().ClearCalls();
  // The join fails this time, and the panel must come back to idle after a failure just as after
  // an answer.
  rooms().FailNext("JoinRoomByCode", 1);
  ASSERT_TRUE(Press(&SessionUIManager::m_JoinSessionButton));
  ASSERT_TRUE(SettleRooms());
  EXPECT_EQ(rooms().CountOf("JoinRoomByCode"), 1u);
  EXPECT_TRUE(Idle());
}

TEST_F(RoomPanel, AboutHalfOfQuickPlayAndCreatePressesShowAnInterstitialAndJoinNever) {
  Grant();
  On([&] {
    // A front with nothing loaded in place of the start scene's: its callback comes at once.
    if (auto* front = services::AdsManager::Instance()) dev().DestroyImmediate(&front->gameObject());
    dev().CreateObject("Ads")->AddComponent<services::AdsManager>();
    panel()->m_MaxPlayersInput->SetText("1");  // the step stops at once, after the advertisement
  });
  // A blank code ends the join presses before any call, as the capacity of 1 does for the create
  // presses.
  SetCode("   ");
  auto presses = [&](Button b, int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(Press(b));
      ASSERT_TRUE(Idle());
      EXPECT_FLOAT_EQ(dev().time().timeScale(), 1) << "the game runs again after the advertisement";
    }
  };
  // A fixed seed makes the flips repeatable. Forty of them should give about 20 advertisements,
  // and 10 to 30 leaves wide room around that.
  dev().random().Seed(11);
  presses(&SessionUIManager::m_CreateSessionButton, 40);
  std::size_t shown = EventsNamed("interstitial_ad_show");
  EXPECT_GE(shown, 10u);
  EXPECT_LE(shown, 30u);
  // The same seed must give the same flips, so the total exactly doubles: 18 in the first round
  // would mean 36 now. Anything else that drew from this random source during the presses would
  // upset it.
  dev().random().Seed(11);
  presses(&SessionUIManager::m_CreateSessionButton, 40);
  EXPECT_EQ(EventsNamed("interstitial_ad_show"), 2 * shown) << "the coin flips draw from the device's random";
  presses(&SessionUIManager::m_JoinSessionButton, 20);
  EXPECT_EQ(EventsNamed("interstitial_ad_show"), 2 * shown);
  // Twice 40 create presses: the press is logged whether or not its flip shows an advertisement.
  EXPECT_EQ(EventsNamed("create_private_room"), 80u);
  EXPECT_EQ(EventsNamed("join_private_room"), 20u);
  EXPECT_EQ(RoomCalls(), 0u);
}

TEST_F(RoomPanel, TheInterstitialIsCountedWhenItClosesAndOnlyThenDoesThePressGoOn) {
  Grant();
  ads::AdsSdk& sdk = ads::AdsSdk::Of(dev());
  On([&] {
    // The override must come before Configure, which is handed the settings as they are at that
    // moment.
    settings::ServiceSettings::Of(dev()).Override(
        "ads", {{"interstitialUnitId", "int-unit"}, {"loadSeconds", 0.5}, {"countdownSeconds", 1}});
    sdk.Configure(ads::AdsSettings::ForDevice(dev()));
    services::AdsManager::Instance()->interstitialAds()->adUnitId = "int-unit";
    services::AdsManager::Instance()->interstitialAds()->LoadInterstitial();
    panel()->m_MaxPlayersInput->SetText("1");  // the step stops at once, after the advertisement
  });
  // An advertisement must be loaded before the first press, otherwise a winning flip would have
  // nothing to put on the screen.
  ASSERT_TRUE(party.Run(
      [&] { return On([] { return services::AdsManager::Instance()->interstitialAds()->IsInterstitialReady(); }); },
      5));
  // Presses until the coin flip shows the advertisement.
  for (int i = 0; i < 40 && !sdk.OnScreen(); ++i) {
    // A losing flip runs on to the capacity message and ends, which leaves the panel ready for the
    // next try.
    ASSERT_TRUE(Press(&SessionUIManager::m_CreateSessionButton));
    Frames(2);
  }
  ASSERT_NE(sdk.OnScreen(), nullptr);
  // A marker over the old text: had the press gone past the advertisement, the capacity message
  // would have replaced it.
  On([&] { panel()->m_StatusText->SetText("?"); });
  Frames(10);
  EXPECT_EQ(dev().time().timeScale(), 0.0f);
  EXPECT_EQ(EventsNamed("interstitial_ad_show"), 0u) << "not while it is still up";
  EXPECT_EQ(panel()->m_StatusText->text(), "?") << "the step waits for the close";
  // Tried again on every step, since the advertisement has a one-second countdown and may not
  // close at the first attempt.
  ASSERT_TRUE(party.Run([&] { return On([&] { return sdk.CloseAd(); }); }, 5));
  ASSERT_TRUE(party.Run([&] { return Idle(); }, 2));
  EXPECT_EQ(dev().time().timeScale(), 1.0f);
  std::vector<analytics::Event> shown;
  for (const analytics::Event& e : analytics::Analytics::Of(dev()).ReadEvents())
    if (e.name == "interstitial_ad_show") shown.push_back(e);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].params["placement"], "main_menu_scene");
  // The marker is gone, so the press resumed after the close and reached its capacity check.
  EXPECT_EQ(Status(), "Minimum players is 2.");
}

TEST_F(RoomPanel, APressWhileTheStartUpChainRunsShowsTheChainsTextAndItsFailure) {
  Grant();
  // Signed out: the next call runs the chain again. It is started first, its sign-in held.
  party.online(0)->signIn.Hooks().HoldNext("SignIn");
  On([&] { party.online(0)->signIn.SignOut(); });
  engine::Task<void> chain = On([&] { return session().InitializeAsync(); });
  ASSERT_TRUE(party.Run([&] { return session().IsInitializing(); }, 2));
  // Held so that the creating text stays up long enough to be read once the chain is through.
  rooms().HoldNext("CreateRoom");
  ASSERT_TRUE(Press(&SessionUIManager::m_CreateSessionButton));
  Frames(2);
  EXPECT_TRUE(panel()->IsBusy());
  EXPECT_EQ(Status(), "Authenticating...") << "what the press waits for";
  // Only the sign-in is released; the waiting press must then go on to its room call without a
  // second press.
  party.online(0)->signIn.Hooks().ReleaseHeld();
  ASSERT_TRUE(party.WaitReal([&] { return RoomCalls() == 1; }, 10));
  EXPECT_TRUE(Status() == "Creating room..." || Status() == "Creating private room...") << Status();
  // Called off, so that the menu stays.
  auto leave = On([&] { return session().LeaveSession(); });
  // Released after the leave has been asked for. The other way round, the room could be entered
  // before anything called it off.
  rooms().ReleaseHeld();
  ASSERT_TRUE(party.WaitReal([&] { return leave.IsCompleted(); }, 20));
  ASSERT_TRUE(SettleRooms());

  // A chain that fails: the press ends with the chain's own text.
  party.online(0)->signIn.Hooks().FailNext("SignIn", 1);
  On([&] { party.online(0)->signIn.SignOut(); });
  // No chain is running this time, so the press starts one itself and meets the failing sign-in.
  ASSERT_TRUE(Press(&SessionUIManager::m_CreateSessionButton));
  ASSERT_TRUE(SettleRooms());
  Frames(2);
  // The chain's failure is not recorded as a join error, so the status shown must have come from
  // the chain.
  EXPECT_NE(session().LastJoinError().value_or(""), "Authentication failed. Please try again.");
  EXPECT_EQ(Status(), "Authentication failed. Please try again.");
  EXPECT_TRUE(Idle());
}

TEST_F(RoomPanel, StatusTextsStayTheirTimeAndAnInProgressOneIsReplayedOnAppearing) {
  // As under an advertisement: the game's clock stands, the texts still hide in time.
  dev().time().SetTimeScale(0);
  // A condition that is never true simply lets one second pass.
  party.Run([] { return false; }, 1);
  struct Case {
    std::string text;
    bool inProgress;
    // Counts for in-progress texts too: "Leaving room..." is one and still hides after 3 s.
    double stays;  // seconds; 0: until replaced
  } cases[] = {
      {"Service hiccup.", false, 4},
      {"Leaving room...", true, 3},
      {"Searching for a room...", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    On([&] { session().ReportSessionStatus(c.text, c.inProgress); });
    EXPECT_EQ(Status(), c.text);
    // Looks 0.2 s before and 0.2 s after the limit: a 4 s text must still show at 3.8 s and be
    // gone at 4.2 s. A text without a limit is watched for 10 s.
    double until = c.stays > 0 ? c.stays - 0.2 : 10;
    party.Run([] { return false; }, until);
    EXPECT_EQ(Status(), c.text);
    if (c.stays > 0) {
      party.Run([] { return false; }, 0.4);
      EXPECT_EQ(Status(), "");
    }
  }
  // The menu appears again while the room controller still reports that text.
  dev().time().SetTimeScale(1);
  // The last case left its text standing, and the new panel did not exist when it was reported, so
  // it has to ask the controller for it.
  On([&] { dev().scenes().LoadSceneNow("MainMenu"); });
  Frames(2);
  EXPECT_EQ(Status(), "Searching for a room...");
}

}  // namespace
}  // namespace hummbox::multiplayer
