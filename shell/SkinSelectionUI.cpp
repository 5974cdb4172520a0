/*
 * Turns one list position, currentIndex, into what the skin screen shows. Open, the previous and
 * next steps and the select button each change the index or the player data and then end in
 * Refresh, which reads everything again from SkinDatabase and PlayerDataManager, so ownership and
 * selection are not cached here. Start hooks up the buttons and the profile event, and OnDestroy
 * undoes those hooks. Without skins, Open and both steps return before changing anything on
 * screen.
 */
#include "shell/SkinSelectionUI.h"

#include <string>

#include "match/ImitorPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::shell {

using profile::PlayerDataManager;
using profile::SkinDefinition;

namespace {

void Show(const engine::Handle<engine::GameObject>& object, bool on) {
  if (engine::GameObject* g = object.Get()) g->SetActive(on);
}

// Switches the whole object a component sits on, so a label disappears with its object instead of
// showing an empty text.
template <class T>
void ShowOwner(const engine::Handle<T>& component, bool on) {
  if (T* c = component.Get()) c->gameObject().SetActive(on);
}

void Usable(const engine::Handle<ui::Button>& button, bool on) {
  if (ui::Button* b = button.Get()) b->SetInteractable(on);
}

}  // namespace

SkinSelectionUI* SkinSelectionUI::Instance() {
  return engine::CurrentInstance<SkinSelectionUI>();
}

void SkinSelectionUI::Awake() {
  // A second browser destroys its own object and returns before registering, so the first one
  // stays the Instance.
  if (SkinSelectionUI* other = Instance(); other && other != this) {
    device().Destroy(&gameObject());
    return;
  }
  device().SetInstance(this);
}

void SkinSelectionUI::Start() {
  if (ui::Button* b = previousButton.Get()) previous_ = b->onClick.AddListener([this] { PreviousSkin(); });
  if (ui::Button* b = nextButton.Get()) next_ = b->onClick.AddListener([this] { NextSkin(); });
  if (ui::Button* b = selectButton.Get()) select_ = b->onClick.AddListener([this] { SelectOrPurchase(); });
  PlayerDataManager* owner = PlayerDataManager::Instance();
  // A profile that is already loaded gets its grants here; the subscription below covers loads
  // that happen later.
  if (owner && owner->IsReady()) EnsureDefaultSkinsOwned();
  if (owner) {
    // Remembers the manager that was subscribed to, so OnDestroy unsubscribes from that one
    // without asking Instance() again.
    subscribedOwner_ = owner;
    dataLoaded_ = owner->DataLoaded.Subscribe([this] { EnsureDefaultSkinsOwned(); });
  }
  Show(skinCamera, false);
  Show(mainMenuCamera, true);
}

// The listeners capture `this`, so they have to go before the component does. Each handle is
// checked because a button or the manager may already have been destroyed.
void SkinSelectionUI::OnDestroy() {
  if (PlayerDataManager* owner = subscribedOwner_.Get()) owner->DataLoaded.Unsubscribe(dataLoaded_);
  if (ui::Button* b = previousButton.Get()) b->onClick.RemoveListener(previous_);
  if (ui::Button* b = nextButton.Get()) b->onClick.RemoveListener(next_);
  if (ui::Button* b = selectButton.Get()) b->onClick.RemoveListener(select_);
  DropPreview();
  device().ClearInstance(this);
}

bool SkinSelectionUI::HasSkins() const {
  const profile::SkinDatabase* database = skinDatabase.Get();
  return database && database->Count() > 0;
}

// Runs at Start and after each DataLoaded event without checking ownership first, so AddOwnedSkin
// is also called for default skins the profile already holds.
void SkinSelectionUI::EnsureDefaultSkinsOwned() {
  const profile::SkinDatabase* database = skinDatabase.Get();
  PlayerDataManager* owner = PlayerDataManager::Instance();
  if (!database || !owner || !owner->IsReady()) return;
  for (std::int32_t i = 0; i < database->Count(); ++i) {
    const SkinDefinition* def = database->Get(i);
    if (def && def->UnlockedByDefault()) owner->AddOwnedSkin(def->SkinId());
  }
}

void SkinSelectionUI::Open() {
  // Checked before the cameras are touched, so an empty database leaves the main menu in view.
  if (!HasSkins()) {
    device().log().Error("[SkinSelectionUI] Skin Database is empty.");
    return;
  }
  Show(mainMenuCamera, false);
  Show(skinCamera, true);
  PlayerDataManager* owner = PlayerDataManager::Instance();
  std::string id = owner ? owner->SelectedSkinId() : std::string(PlayerDataManager::DEFAULT_SKIN);
  // A negative index, as for a saved id the database doesn't find, becomes 0, and the browser
  // opens on the first skin.
  currentIndex = std::max(0, skinDatabase->IndexOf(id));
  Refresh();
}

void SkinSelectionUI::Close() {
  DropPreview();
  Show(skinCamera, false);
  Show(mainMenuCamera, true);
}

bool SkinSelectionUI::IsOpen() const {
  engine::GameObject* camera = skinCamera.Get();
  return camera && camera->activeSelf();
}

void SkinSelectionUI::PreviousSkin() {
  if (!HasSkins()) return;
  // With 3 skins, index 0 would step to -1 and becomes 2 instead.
  currentIndex = currentIndex - 1 < 0 ? skinDatabase->Count() - 1 : currentIndex - 1;
  Refresh();
}

void SkinSelectionUI::NextSkin() {
  if (!HasSkins()) return;
  // With 3 skins, index 2 would step to 3 and becomes 0 instead.
  currentIndex = currentIndex + 1 >= skinDatabase->Count() ? 0 : currentIndex + 1;
  Refresh();
}

// Works in a fixed order: own the skin, record it as selected, put it on the player, redraw. An
// owned skin skips the first step, so choosing it again costs nothing.
void SkinSelectionUI::SelectOrPurchase() {
  const profile::SkinDatabase* database = skinDatabase.Get();
  if (!database) return;
  const SkinDefinition* def = database->Get(currentIndex);
  PlayerDataManager* owner = PlayerDataManager::Instance();
  if (!def || !owner || !owner->IsReady()) return;
  // Copied: a grant or a purchase raises events whose listeners may touch the list.
  const std::string skinId = def->SkinId();
  const std::string displayName = def->DisplayName();
  if (!owner->IsSkinOwned(skinId)) {
    if (def->price <= 0) {
      owner->AddOwnedSkin(skinId);
    } else if (!owner->TryPurchaseSkin(skinId, def->Price())) {
      device().log().Info("[SkinSelectionUI] Not enough coins for '" + displayName + "'.");
      // Leaves before SetSelectedSkin, so a refused purchase keeps the earlier selection.
      Refresh();
      return;
    }
  }
  owner->SetSelectedSkin(skinId);
  WearOnLocalPlayer(skinId);
  Refresh();
}

// Only the first player object that reports IsOwner gets the request. With none, nothing is sent,
// but the choice is already recorded through SetSelectedSkin.
void SkinSelectionUI::WearOnLocalPlayer(const std::string& skinId) {
  for (match::ImitorPlayer* player : device().FindObjectsOfType<match::ImitorPlayer>())
    if (player->IsOwner()) {
      player->RequestSkin(skinId);
      return;
    }
}

void SkinSelectionUI::Refresh() {
  const profile::SkinDatabase* database = skinDatabase.Get();
  const SkinDefinition* def = database ? database->Get(currentIndex) : nullptr;
  if (!def) return;
  // The old model goes first: ShowPreview overwrites previewInstance_, and a model still held
  // there would stay under the root with nothing left to destroy it.
  DropPreview();
  ShowPreview(*def);

  if (ui::Label* name = skinNameText.Get()) name->SetText(def->DisplayName());
  PlayerDataManager* owner = PlayerDataManager::Instance();
  bool ready = owner && owner->IsReady();
  // Until the profile is ready a skin counts as neither owned nor selected, so it is drawn locked
  // and with its price.
  bool owned = ready && owner->IsSkinOwned(def->SkinId());
  bool selected = ready && owner->SelectedSkinId() == def->SkinId();
  bool affordable = owned || !owner || owner->PlayerCoins() >= def->Price();

  Show(lockedObject, !owned);
  ShowOwner(priceText, !owned);
  if (ui::Label* price = priceText.Get(); price && !owned) price->SetText(std::to_string(def->Price()));
  Show(coinIcon, !owned);
  ShowOwner(selectButtonText, owned);
  if (ui::Label* caption = selectButtonText.Get(); caption && owned)
    caption->SetText(selected ? "Selected" : "Select Skin");
  // The button works for a skin that is owned but not selected, or that the coins cover. At a
  // price of 100, 80 coins turn it off and exactly 100 turn it on; the selected skin turns it off
  // too.
  Usable(selectButton, !selected && affordable);
  // With a single skin both steps would wrap back to the same index, so the arrows are turned off.
  bool browsable = database->Count() >= 2;
  Usable(previousButton, browsable);
  Usable(nextButton, browsable);
}

void SkinSelectionUI::ShowPreview(const SkinDefinition& def) {
  engine::GameObject* root = previewRoot.Get();
  if (!def.CharacterPrefab() || !root) return;
  engine::GameObject* instance = device().Instantiate(*def.CharacterPrefab(), root);
  // Clears the prefab's own offset and rotation, so previewRoot alone decides where the model
  // stands and faces.
  instance->transform().SetLocalPosition({});
  instance->transform().SetLocalRotation(engine::Quat::Identity());
  previewInstance_ = instance;
  if (auto* animator = instance->GetComponentInChildren<anim::Animator>(true)) {
    animator->Rebind();
    animator->Advance(0);
  }
}

void SkinSelectionUI::DropPreview() {
  if (engine::GameObject* preview = previewInstance_.Get()) device().Destroy(preview);
  // Emptied at once, so previewInstance() returns null and a second call has nothing to destroy.
  previewInstance_ = nullptr;
}

}  // namespace hummbox::shell
