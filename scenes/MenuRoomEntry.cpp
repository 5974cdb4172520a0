/*
 * Drives one device's menu as a small state machine that Step advances. A step first checks
 * whether the device has arrived in the game scene, then lets an advertisement, the microphone
 * prompts or a cover claim the frame, and only then goes on to Press or, once pressed_ is set, to
 * AfterPress. Say collects what was done, while report_.problem holds the latest reason for
 * waiting until arrival clears it or a failure replaces it. A result is not remembered, so the
 * caller has to stop stepping at the first one that is not Pending.
 */
#include "scenes/MenuRoomEntry.h"

#include <utility>

#include "multiplayer/SessionManager.h"
#include "platform/ads/AdsSdk.h"
#include "platform/engine/Text.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "profile/PlayerDataManager.h"
#include "scenes/GameScene.h"
#include "scenes/MainMenuScene.h"
#include "shell/SessionUIManager.h"

namespace hummbox::scenes {

namespace {

const char* const kPrefix = "[PartyBot] ";

// What lies over the menu and the button that puts it away.
struct Cover {
  const char* object;
  const char* button;
  const char* what;
};
// Searched from the top, and the first visible entry takes the frame; with two covers up, the
// lower entry waits for a later step.
constexpr Cover kCovers[] = {
    {"DailyRewardPopup", "DailyRewardPopupCloseButton", "closed the daily reward reminder"},
    {"ReviewPanel", "LaterButton", "answered the review prompt with Later"},
    {"OfflinePopup", "RetryButton", "pressed Retry on the offline pop-up"},
};

// CreatePrivate leaves the switch for the last return, so every path yields a name, even for a
// value outside the enum.
const char* ButtonOf(RoomPlan::Kind kind) {
  switch (kind) {
    case RoomPlan::Kind::QuickPlay:
      return "QuickPlayButton";
    case RoomPlan::Kind::JoinByCode:
      return "JoinSessionButton";
    case RoomPlan::Kind::CreatePrivate:
      break;
  }
  return "CreateSessionButton";
}

}  // namespace

MenuRoomEntry::MenuRoomEntry(engine::Device& device, RoomPlan plan) : device_(device), plan_(std::move(plan)) {}

void MenuRoomEntry::Say(const std::string& text) {
  report_.steps.push_back(text);
  device_.log().Info(kPrefix + text);
}

MenuRoomEntry::Progress MenuRoomEntry::Fail(const std::string& why) {
  report_.problem = why;
  device_.log().Error(kPrefix + std::string(ButtonOf(plan_.kind)) + " did not get into a room: " + why);
  return Progress::Failed;
}

// The message is put together before Fail overwrites report_.problem, so the last wait survives
// inside it: "no room in time (the main menu is not up)".
void MenuRoomEntry::GiveUp() {
  Fail("no room in time (" + (report_.problem.empty() ? std::string("no answer") : report_.problem) + ")");
}

// A press that does not land is no failure: it is noted as a wait, and the caller tries again on a
// later step.
bool MenuRoomEntry::Tap(ui::UiDriver& ui, const char* name, const std::string& what) {
  ui::ClickResult r = ui.Click(name);
  if (r == ui::ClickResult::Clicked) {
    Say(what);
    return true;
  }
  Waiting(std::string(name) + " could not be pressed (" + ui::ToString(r) + ")");
  return false;
}

MenuRoomEntry::Progress MenuRoomEntry::Step() {
  multiplayer::SessionManager* session = multiplayer::SessionManager::Instance();
  if (!session) return Fail("the device has no room controller");
  // pressed_ is part of the test so that a room the device was already in does not count as the
  // result of this entry.
  if (pressed_ && session->IsInSession() && !session->IsSessionBusy() &&
      device_.scenes().ActiveSceneName() == kGameSceneName) {
    Say("in room " + session->SessionCode() + (session->IsHost() ? " as its host" : ""));
    // Drops the last wait reason, which would otherwise read as a failure in the report of a
    // successful entry.
    report_.problem.clear();
    return Progress::InRoom;
  }
  ui::UiDriver ui(device_);
  // The || stops at the first one that claims the frame, so nothing below it is pressed in the
  // same step.
  if (CloseAdvertisement() || AnswerMicrophone(ui) || PutAwayCover(ui)) return Progress::Pending;
  return pressed_ ? AfterPress() : Press(ui);
}

// Returns true for as long as an advertisement is on screen, closed just now or not. adClosing_
// makes the wait be noted once per advertisement and is reset when none is showing.
bool MenuRoomEntry::CloseAdvertisement() {
  auto* sdk = device_.FindService<ads::AdsSdk>();
  if (!sdk || !sdk->OnScreen()) {
    adClosing_ = false;
    return false;
  }
  // An interstitial may close only once its countdown has run out.
  if (sdk->CloseAd()) {
    Say("closed the advertisement");
  } else if (!adClosing_) {
    adClosing_ = true;
    Waiting("the advertisement may not close yet");
  }
  return true;
}

bool MenuRoomEntry::AnswerMicrophone(ui::UiDriver& ui) {
  // The system dialog is looked for before the game's own pop-up, so it is answered first when
  // both are visible.
  if (ui.IsVisible("AllowButton")) {
    Tap(ui, "AllowButton", "allowed microphone access in the system dialog");
    return true;
  }
  if (ui.IsVisible("MicrophonePermissionPopup")) {
    Tap(ui, "EnableMicrophoneButton", "pressed Enable Microphone");
    return true;
  }
  return false;
}

bool MenuRoomEntry::PutAwayCover(ui::UiDriver& ui) {
  for (const Cover& cover : kCovers) {
    if (!ui.IsVisible(cover.object)) continue;
    // The offline pop-up's retry is locked while the connection is checked again: wait for it.
    if (ui.IsInteractable(cover.button))
      Tap(ui, cover.button, cover.what);
    else
      Waiting(std::string(cover.object) + " lies over the menu");
    return true;
  }
  return false;
}

MenuRoomEntry::Fill MenuRoomEntry::Type(ui::UiDriver& ui, const char* field, const std::string& text) {
  engine::GameObject* g = ui.Find(field);
  auto* input = g ? g->GetComponent<ui::InputField>() : nullptr;
  if (!input) return Fill::Refused;
  ui::ClickResult r = ui.Click(field);
  if (r != ui::ClickResult::Clicked || !input->isFocused()) {
    Waiting(std::string(field) + " could not be focused (" + ui::ToString(r) + ")");
    return Fill::Unreachable;
  }
  ui::Screen& screen = ui.screen();
  // The length is read once, before the first key, because the text shrinks as the loop runs: a
  // six-letter code gets six Backspaces.
  for (std::size_t n = input->text().size(); n > 0; --n) screen.KeyDown(ui::Key::Backspace);
  screen.TextInput(text);
  screen.KeyDown(ui::Key::Return);
  // Compared after Return has ended the edit, so leftover old text or a field that alters its
  // input also counts as Refused.
  return input->text() == text ? Fill::Typed : Fill::Refused;
}

MenuRoomEntry::Progress MenuRoomEntry::Press(ui::UiDriver& ui) {
  multiplayer::SessionManager& session = *multiplayer::SessionManager::Instance();
  if (!session.IsInitialized()) {
    // Neither initialized nor initializing, but with a status text, means the chain ended badly.
    // With an empty status it is still waited for.
    if (!session.IsInitializing() && !session.InitializationStatus().empty())
      return Fail("start-up failed: " + session.InitializationStatus());
    Waiting("the start-up chain has not finished");
    return Progress::Pending;
  }
  profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
  if (!profile || !profile->IsReady()) {
    Waiting("the profile has not loaded");
    return Progress::Pending;
  }
  if (device_.scenes().ActiveSceneName() != kMainMenuSceneName) {
    Waiting("the main menu is not up");
    return Progress::Pending;
  }
  if (session.IsInSession() || session.IsSessionBusy()) return Fail("the device is in a room already");
  const char* button = ButtonOf(plan_.kind);
  if (!ui.IsInteractable(button)) {
    Waiting(std::string(button) + " is locked");
    return Progress::Pending;
  }
  // Something still lying over a field or the button (a panel gliding in) is waited out.
  std::string what = "pressed Quick Play";
  // Quick play has no field to fill, so it starts out as Typed and goes straight to the button.
  Fill typed = Fill::Typed;
  if (plan_.kind == RoomPlan::Kind::CreatePrivate) {
    std::string capacity = std::to_string(plan_.capacity);
    typed = Type(ui, "MaxPlayersInput", capacity);
    if (typed == Fill::Refused) return Fail("MaxPlayersInput would not take " + capacity);
    what = "typed " + capacity + " players and pressed Create Private Room";
  } else if (plan_.kind == RoomPlan::Kind::JoinByCode) {
    typed = Type(ui, "SessionCodeInput", plan_.code);
    if (typed == Fill::Refused) return Fail("SessionCodeInput would not take the code " + plan_.code);
    what = "typed the code " + plan_.code + " and pressed Join by Code";
  }
  // An unreachable field skips the tap. Either way pressed_ stays false, so the next Press clears
  // the field and types it again.
  if (typed == Fill::Unreachable || !Tap(ui, button, what)) return Progress::Pending;
  // Set only after a click that landed; from here on Step calls AfterPress, so the room is not
  // requested twice.
  pressed_ = true;
  Waiting("the room did not answer");
  return Progress::Pending;
}

MenuRoomEntry::Progress MenuRoomEntry::AfterPress() {
  multiplayer::SessionManager& session = *multiplayer::SessionManager::Instance();
  auto* panel = device_.FindObjectOfType<multiplayer::SessionUIManager>();
  // Any one of these keeps the entry pending, so the reasons below are read only once the session
  // and the panel are both idle.
  if (session.IsInSession() || session.IsSessionBusy() || (panel && panel->IsRoomActionPending())) {
    Waiting(session.IsInSession() ? "the match scene has not loaded" : "the room did not answer");
    return Progress::Pending;
  }
  // The press is over and no room came of it: the room controller's reason, else the panel's.
  if (session.LastJoinError()) return Fail(*session.LastJoinError());
  std::string status = ui::UiDriver(device_).Text("RoomStatusText");
  if (!status.empty()) return Fail(status);
  // Reached only when neither the controller nor the status line gave a reason; a loaded profile
  // with 0 tickets then explains the failure.
  if (profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
      profile && profile->Data() && profile->Data()->PlayerTickets <= 0)
    return Fail("no ticket left");
  return Fail("the press ended without a room");
}

}  // namespace hummbox::scenes
