// StoreAddButton: the plus button beside a balance. A click shows the store panel, then glides
// the store to the coins or the tickets section.
//
// Needs: shell (MainMenuManager, StoreManager), platform/ui (Button on the same object).
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

namespace hummbox::shell {

enum class StoreItemType : std::int32_t { Coins = 0, Tickets = 1 };

class StoreAddButton : public engine::Component {
 public:
  StoreItemType m_ItemType = StoreItemType::Coins;
  engine::Handle<ui::Button> button;

  void OnClick();

 protected:
  void Awake() override;
};

}  // namespace hummbox::shell
