// OverlayWidgets: the few building blocks the system overlays share (house ad, permission and
// review dialogs): an overlay canvas kept across scene loads, and panels, labels and buttons
// placed in canvas units of a 1080 × 1920 reference screen.
//
// Needs: platform/ui.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::overlays {

// A screen-wide canvas drawn above the game's screens (`sortingOrder`), kept across loads.
engine::GameObject* MakeOverlayCanvas(engine::Device& device, const std::string& name, int sortingOrder);
engine::GameObject* Panel(engine::GameObject* parent, const std::string& name, ui::Color color);
ui::Label* Text(engine::GameObject* parent, const std::string& name, const std::string& text, float size,
                ui::Color color, bool bold = false);
ui::Button* TextButton(engine::GameObject* parent, const std::string& name, const std::string& caption,
                       ui::Color background, ui::Color textColor, std::function<void()> onClick);

}  // namespace hummbox::overlays
