// MenuRoomEntry: how a device of the party gets into its room — through its own main menu, as a
// player does. It types the capacity or the room code into the room panel's fields and presses
// quick play, create or join through the real pointer path (ui::UiDriver); before that it puts
// away whatever lies over the menu (the daily reward reminder, the review prompt, the offline
// pop-up, whose retry it presses and then waits while the connection is checked again), and during
// the press it answers the microphone pop-up and the system dialog as a player granting access
// would and closes a house ad once it may close. It then waits for the room through the room
// controller's state (IsInSession, LastJoinError) and the panel's status line. Each press and its
// outcome go to the device's log; a press that ends without a room says why.
//
//   MenuRoomEntry entry(device, {.kind = RoomPlan::Kind::JoinByCode, .code = "K3X9QA"});
//   while (entry.Step() == MenuRoomEntry::Progress::Pending) StepFrame();   // bounded by the caller
//
// Step is called once per frame with the device current; it looks at the screen and presses at
// most one thing. The caller bounds the whole in time and calls GiveUp when the time is out.
//
// Needs: platform/ui (UiDriver, InputField, Screen), platform/ads (AdsSdk), multiplayer
// (SessionManager, SessionUIManager), profile (PlayerDataManager), the room panel's and the
// menu's object names (scenes/RoomPanel, scenes/StorePrompts, scenes/ConnectivityPopup,
// scenes/DailyRewardsPanel) and the system dialog's (platform/overlays/PermissionDialogView).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::ui {
class UiDriver;
}

namespace hummbox::scenes {

struct RoomPlan {
  enum class Kind { CreatePrivate, QuickPlay, JoinByCode };
  Kind kind = Kind::CreatePrivate;
  std::string code;           // JoinByCode: the room's code
  std::int32_t capacity = 4;  // CreatePrivate: 2 to 4 players

  // The plan of a device that follows one which entered room `roomCode` by this plan: quick play
  // follows quick play, anything else joins by the code.
  RoomPlan Following(const std::string& roomCode) const {
    if (kind == Kind::QuickPlay) return *this;
    return {.kind = Kind::JoinByCode, .code = roomCode};
  }
};

// What one entry did, for the party's log: its presses in order, and why it failed (if it did).
struct RoomEntryReport {
  std::vector<std::string> steps;
  std::string problem;
};

class MenuRoomEntry {
 public:
  enum class Progress { Pending, InRoom, Failed };

  MenuRoomEntry(engine::Device& device, RoomPlan plan);

  Progress Step();
  // The time is out: logs what it was waiting for and counts as failed.
  void GiveUp();
  const RoomEntryReport& report() const { return report_; }

 private:
  // Each true when it pressed something (or must wait for something) this frame.
  bool CloseAdvertisement();
  bool AnswerMicrophone(ui::UiDriver& ui);
  bool PutAwayCover(ui::UiDriver& ui);
  Progress Press(ui::UiDriver& ui);
  Progress AfterPress();
  enum class Fill { Typed, Unreachable, Refused };
  // Clears the field by keyboard, types `text` and ends the edit: Unreachable when the press did
  // not reach the field, Refused when the field is missing or would not take the text.
  Fill Type(ui::UiDriver& ui, const char* field, const std::string& text);
  bool Tap(ui::UiDriver& ui, const char* name, const std::string& what);
  Progress Fail(const std::string& why);
  void Say(const std::string& text);
  void Waiting(const std::string& what) { report_.problem = what; }

  engine::Device& device_;
  RoomPlan plan_;
  RoomEntryReport report_;
  bool pressed_ = false;
  bool adClosing_ = false;
};

}  // namespace hummbox::scenes
