// ImitorUIManager: the game HUD of the "Game" scene.
//
// Partial: only what the match controller calls on it stands — the three status notices, kept
// as texts a screen (or a test) reads. The panels, buttons, timers, lobby list and final board
// come with the HUD issue, which fills in this same file.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace hummbox::match {

class ImitorUIManager : public engine::Component {
 public:
  static constexpr std::string_view kNoTicketsText =
      "One or more players do not have enough tickets to start. Everyone will return to the main menu.";
  static constexpr std::string_view kRestartingText = "Restarting game...";
  static constexpr std::string_view kReturningText = "Returning to main menu...";

  void ShowNoTicketsPopup(std::string_view message);
  void ShowRestartingStatus();
  void ShowReturningToMainMenuStatus();

  bool noTicketsPopupShown() const { return noTicketsPopupShown_; }
  const std::string& noTicketsMessage() const { return noTicketsMessage_; }
  // The status line's text ("" when none is shown).
  const std::string& statusText() const { return statusText_; }

 private:
  bool noTicketsPopupShown_ = false;
  std::string noTicketsMessage_;
  std::string statusText_;
};

}  // namespace hummbox::match
