// StorePanels: the designer data of the wallet's screens — the buy-tickets panel's four exchange
// cards and buy button, the store panel's coins and tickets sections in a horizontal scroll
// view with its two tabs, and the main panel's profile strip: the name field and the coin and
// ticket balances, each with a plus button that opens the store at its section.
//
//   scenes::BuildBuyTicketsPanel(box);  scenes::BuildStorePanel(box);  scenes::BuildProfileLabels(panel);
//
// Needs: shell (BuyTicketsManager, StoreManager, StoreAddButton, PlayerDataUIManager),
// platform/ui (ScrollRect, InputField), scenes/ScreenKit, scenes/SettingsControls, scenes/UiSounds.
#pragma once

#include "platform/engine/GameObject.h"
#include "shell/BuyTicketsManager.h"
#include "shell/PlayerDataUIManager.h"
#include "shell/StoreManager.h"

namespace hummbox::scenes {

// Into the buy-tickets panel's box.
shell::BuyTicketsManager* BuildBuyTicketsPanel(engine::GameObject* box);
// Into the store panel's box.
shell::StoreManager* BuildStorePanel(engine::GameObject* box);
// Along the top of the main panel.
shell::PlayerDataUIManager* BuildProfileLabels(engine::GameObject* panel);

}  // namespace hummbox::scenes
