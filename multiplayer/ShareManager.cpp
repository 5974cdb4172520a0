/*
 * Turns a button press into a shared screenshot. A press is checked for a session code and for a
 * share already under way; then a coroutine hides the listed parts, waits for a frame without
 * them, saves the image and passes it on with the invite text. m_Sharing and m_Hidden carry the
 * state across those waits, and a scope object in the coroutine settles both on each way out.
 */
#include "multiplayer/ShareManager.h"

#include "multiplayer/SessionManager.h"
#include "multiplayer/StoreLink.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/share/ShareSheet.h"
#include "platform/ui/Screen.h"

namespace hummbox::multiplayer {

namespace {

// Ends a share however its routine ends: the hidden parts come back and the next press counts.
class ShareScope {
 public:
  ShareScope(bool& sharing, std::function<void()> restore) : sharing_(sharing), restore_(std::move(restore)) {
    sharing_ = true;
  }
  ~ShareScope() {
    restore_();
    sharing_ = false;
  }
  // A copy would run the restore twice and clear the flag early.
  ShareScope(const ShareScope&) = delete;

 private:
  bool& sharing_;
  std::function<void()> restore_;
};

}  // namespace

void ShareManager::SharePartyButton() {
  SessionManager* sessions = SessionManager::Instance();
  if (!sessions) {
    device().log().Warning("[ShareManager] SessionManager is not available.");
    return;
  }
  const std::string code = sessions->SessionCode();
  if (engine::text::IsBlank(code)) {
    device().log().Warning("[ShareManager] No active party session code.");
    return;
  }
  // A second capture would put the screen back while this one reads it, and both write one file.
  if (m_Sharing) return;
  StartCoroutine(TakeScreenShootAndShare(code));
}

// Takes the code by value because the coroutine outlives the caller's local string across its
// waits.
engine::Routine ShareManager::TakeScreenShootAndShare(std::string sessionCode) {
  ShareScope scope(m_Sharing, [this] { ToggleUIOnShare(true); });
  ToggleUIOnShare(false);
  // The current frame may already hold the parts, so the capture waits for the next one and for
  // its end.
  co_await engine::WaitForNextFrame();
  co_await engine::WaitForEndOfFrame();
  const std::filesystem::path path = device().app().persistentDataPath() / kImageFileName;
  const bool captured = ui::Screen::Of(device()).SaveScreenshot(path);
  // Puts the parts back before the share sheet opens; the scope's own restore then finds m_Hidden
  // empty and changes nothing.
  ToggleUIOnShare(true);
  if (!captured) {
    device().log().Warning("[ShareManager] Could not capture the screen; nothing was shared.");
    co_return;
  }
  Share(path, sessionCode);
}

void ShareManager::Share(const std::filesystem::path& path, const std::string& sessionCode) {
  share::ShareSheet::Of(device()).ShareImage(path, InviteMessage(sessionCode, StoreLink::GetApplicationURL()), kTitle);
}

std::string ShareManager::InviteMessage(const std::string& sessionCode, const std::string& link) {
  std::string message = "\U0001F3A4 Join my Hummbox!\n\nParty Code: " + sessionCode +
                        "\n\nOpen Hummbox and join the party using this code! \U0001F389";
  if (!engine::text::IsBlank(link)) message += "\n\nGet Hummbox:\n" + link;
  return message;
}

void ShareManager::ToggleUIOnShare(bool enable) {
  if (!enable) {
    // Remembers each part's own state, so a part hidden on purpose stays hidden afterwards.
    for (const auto& entry : m_UIToDisableOnShare) {
      engine::GameObject* part = entry.Get();
      if (!part) continue;
      m_Hidden.emplace_back(entry, part->activeSelf());
      part->SetActive(false);
    }
    return;
  }
  // Empties the member before the SetActive calls, so a repeated or nested restore has nothing
  // left to do.
  auto hidden = std::move(m_Hidden);
  m_Hidden.clear();
  for (auto& [entry, wasActive] : hidden)
    if (engine::GameObject* part = entry.Get()) part->SetActive(wasActive);
}

}  // namespace hummbox::multiplayer
