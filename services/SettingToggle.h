// SettingToggle: one on/off setting's controls on the settings panel — its button and the two
// objects that show the state.
//
// Needs: platform/ui (Button).
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

namespace hummbox::services {

struct SettingToggle {
  engine::Handle<ui::Button> Button;
  engine::Handle<engine::GameObject> ToggleOn;   // shown while the setting is on
  engine::Handle<engine::GameObject> ToggleOff;  // shown while it is off
};

}  // namespace hummbox::services
