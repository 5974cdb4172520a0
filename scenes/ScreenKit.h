// ScreenKit: the building blocks the scenes' screens are laid out with — the palette, placed and
// stretched nodes, boxes, one-line and wrapped labels, captioned buttons and dimmed dialogs —
// on a 1080 × 1920 portrait reference canvas.
//
// Needs: platform/ui, platform/overlays (widget helpers).
#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::scenes {

// The palette of the game's screens.
inline constexpr ui::Color kInk{0.95f, 0.95f, 0.98f, 1};
inline constexpr ui::Color kMuted{0.70f, 0.74f, 0.84f, 1};
inline constexpr ui::Color kGold{1, 0.84f, 0.3f, 1};
inline constexpr ui::Color kBox{0.07f, 0.08f, 0.12f, 1};
inline constexpr ui::Color kShade{0.02f, 0.02f, 0.04f, 0.72f};
inline constexpr ui::Color kGreen{0.20f, 0.62f, 0.40f, 1};
inline constexpr ui::Color kRed{0.78f, 0.27f, 0.32f, 1};
inline constexpr ui::Color kBlue{0.25f, 0.45f, 0.85f, 1};
inline constexpr ui::Color kGrey{0.30f, 0.32f, 0.40f, 1};

inline constexpr ui::Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCenter{0.5f, 0.5f}, kTopLeft{0, 1}, kTopRight{1, 1};

engine::GameObject* Node(engine::GameObject* parent, const std::string& name, ui::Vec2 anchor, ui::Vec2 position,
                         ui::Vec2 size);
engine::GameObject* Stretched(engine::GameObject* parent, const std::string& name);
engine::GameObject* Box(engine::GameObject* parent, const std::string& name, ui::Color color, ui::Vec2 anchor,
                        ui::Vec2 position, ui::Vec2 size);
// A one-line label over its parent. Lines are not wrapped: a wrapped text is drawn as wide as
// its box, which costs the software renderer several times the pixels.
ui::Label* Line(engine::GameObject* parent, const std::string& name, const std::string& text, float size,
                ui::Color color, bool bold = true);
ui::Label* Text(engine::GameObject* parent, const std::string& name, const std::string& text, float size,
                ui::Color color, ui::Vec2 anchor, ui::Vec2 position, ui::Vec2 box, bool bold = false);
// A label that may run over several lines (status lines, dialog texts).
ui::Label* Wrapped(engine::GameObject* parent, const std::string& name, const std::string& text, float size,
                   ui::Color color, ui::Vec2 anchor, ui::Vec2 position, ui::Vec2 box);
// A button with a caption; the screen binds what it does.
ui::Button* Button(engine::GameObject* parent, const std::string& name, const std::string& caption, ui::Color color,
                   ui::Vec2 anchor, ui::Vec2 position, ui::Vec2 size, float captionSize = 48);
// A dimmed full-screen layer with a centred box of `boxSize`, hidden, for dialogs and panels.
engine::GameObject* Dialog(engine::GameObject* canvas, const std::string& name, const std::string& title,
                           engine::GameObject*& box, ui::Vec2 boxSize = {860, 560});

}  // namespace hummbox::scenes
