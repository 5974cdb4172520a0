// ShareManager: invites friends into the current room. It hides the listed parts of the screen,
// captures the screen to "Hummbox_Share.png" in the data folder, puts every hidden part back as
// it was, and hands the image with the invite (the room's code and the store link) to the share
// sheet. One share at a time: a press while a capture runs is ignored. An unset entry of the
// list is skipped; the parts come back however the capture ends (failed, stopped, destroyed).
//
// Needs: multiplayer/SessionManager (room code), multiplayer/StoreLink, platform/ui (Screen
// capture), platform/share (ShareSheet), platform/engine (Component, Routine, Log).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace hummbox::multiplayer {

class ShareManager : public engine::Component {
 public:
  static constexpr const char* kImageFileName = "Hummbox_Share.png";
  static constexpr const char* kTitle = "\U0001F3A4 Hummbox!";

  std::vector<engine::Handle<engine::GameObject>> m_UIToDisableOnShare;

  void SharePartyButton();
  void ShareButton() { SharePartyButton(); }
  bool IsSharing() const { return m_Sharing; }
  // The invite's text for `sessionCode` with `link` (left out when blank).
  static std::string InviteMessage(const std::string& sessionCode, const std::string& link);

 private:
  engine::Routine TakeScreenShootAndShare(std::string sessionCode);
  void Share(const std::filesystem::path& path, const std::string& sessionCode);
  void ToggleUIOnShare(bool enable);

  bool m_Sharing = false;
  // The parts hidden for the capture, each with whether it was shown before.
  std::vector<std::pair<engine::Handle<engine::GameObject>, bool>> m_Hidden;
};

}  // namespace hummbox::multiplayer
