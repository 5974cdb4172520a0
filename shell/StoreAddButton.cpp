#include "shell/StoreAddButton.h"

#include "shell/MainMenuManager.h"
#include "shell/StoreManager.h"

namespace hummbox::shell {

void StoreAddButton::Awake() {
  button = GetComponent<ui::Button>();
  if (ui::Button* b = button.Get()) b->onClick.AddListener([this] { OnClick(); });
}

void StoreAddButton::OnClick() {
  // The panel first: a store that was hidden registers itself as it is shown.
  if (MainMenuManager* menu = MainMenuManager::Instance()) menu->ShowStorePanel();
  StoreManager* store = StoreManager::Instance();
  if (!store) return;
  if (m_ItemType == StoreItemType::Tickets)
    store->ScrollToTickets();
  else
    store->ScrollToCoins();
}

}  // namespace hummbox::shell
