// SkinSelectionUI: the main menu's skin browser — a preview of one skin's character model seen
// through its own camera, previous and next buttons that wrap around the list, and one button
// that buys the shown skin (or takes it free when it costs nothing), selects it and asks this
// device's networked player, when there is one, to wear it. It also grants every skin marked
// free by default to each loaded profile. One registered Instance per main-menu scene.
//
// Needs: profile (PlayerDataManager, SkinDatabase), match/ImitorPlayer (wearing the skin),
// platform/anim (Animator of the preview model), platform/ui (Button, Label).
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "profile/SkinDatabase.h"

namespace hummbox::profile {
class PlayerDataManager;
}

namespace hummbox::shell {

class SkinSelectionUI : public engine::Component {
 public:
  engine::Handle<profile::SkinDatabase> skinDatabase;
  engine::Handle<engine::GameObject> mainMenuCamera;
  engine::Handle<engine::GameObject> skinCamera;
  engine::Handle<engine::GameObject> previewRoot;
  engine::Handle<ui::Label> skinNameText;
  engine::Handle<ui::Label> priceText;
  engine::Handle<engine::GameObject> coinIcon;
  engine::Handle<ui::Label> selectButtonText;
  engine::Handle<engine::GameObject> lockedObject;
  engine::Handle<ui::Button> previousButton, nextButton, selectButton;

  // The registered browser; a destroyed one counts as none.
  static SkinSelectionUI* Instance();

  void Open();
  // Drops the preview, turns the skin camera off and the main menu's camera on.
  void Close();
  bool IsOpen() const;

  void PreviousSkin();
  void NextSkin();
  void SelectOrPurchase();
  // Grants every record marked free by default to a loaded profile.
  void EnsureDefaultSkinsOwned();

  std::int32_t currentIndex = 0;
  engine::GameObject* previewInstance() const { return previewInstance_.Get(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool HasSkins() const;
  void Refresh();
  void ShowPreview(const profile::SkinDefinition& def);
  void DropPreview();
  void WearOnLocalPlayer(const std::string& skinId);

  engine::Handle<engine::GameObject> previewInstance_;
  engine::Handle<profile::PlayerDataManager> subscribedOwner_;
  engine::SubscriptionId dataLoaded_{};
  ui::ListenerId previous_{}, next_{}, select_{};
};

}  // namespace hummbox::shell
