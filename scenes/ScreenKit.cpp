/*
 * Helpers that build on each other: Text is a Line that has been placed, Wrapped is a Text with
 * wrapping turned back on, Button is a Box with a caption, and Dialog is a hidden layer around a
 * Box. Anchors are fractions of the parent with y pointing up, so under kTop a negative y moves
 * down and under kBottom a positive one moves up.
 */
#include "scenes/ScreenKit.h"

#include "platform/engine/Device.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::scenes {

using engine::GameObject;
using ui::Color;
using ui::Vec2;

GameObject* Node(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* g = parent->device().CreateObject(name, parent);
  ui::RectTransform::Of(*g).Place(anchor, position, size);
  return g;
}

GameObject* Stretched(GameObject* parent, const std::string& name) {
  GameObject* g = parent->device().CreateObject(name, parent);
  ui::RectTransform::Of(*g).Stretch();
  return g;
}

GameObject* Box(GameObject* parent, const std::string& name, Color color, Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* g = overlays::Panel(parent, name, color);
  ui::RectTransform::Of(*g).Place(anchor, position, size);
  return g;
}

// Sets no anchor or size of its own; the label stays as overlays::Text lays it out.
ui::Label* Line(GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
                bool bold) {
  ui::Label* l = overlays::Text(parent, name, text, size, color, bold);
  l->wrap = false;
  return l;
}

ui::Label* Text(GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
                Vec2 anchor, Vec2 position, Vec2 box, bool bold) {
  ui::Label* l = Line(parent, name, text, size, color, bold);
  ui::RectTransform::Of(l->gameObject()).Place(anchor, position, box);
  return l;
}

ui::Label* Wrapped(GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
                   Vec2 anchor, Vec2 position, Vec2 box) {
  ui::Label* l = Text(parent, name, text, size, color, anchor, position, box);
  l->wrap = true;
  return l;
}

// The label is named "Caption" and is made even for an empty text; the skin browser finds it by
// that name to hide it, so a rename has to be made there too.
ui::Button* Button(GameObject* parent, const std::string& name, const std::string& caption, Color color, Vec2 anchor,
                   Vec2 position, Vec2 size, float captionSize) {
  GameObject* g = Box(parent, name, color, anchor, position, size);
  Line(g, "Caption", caption, captionSize, kInk);
  return g->AddComponent<ui::Button>();
}

// Returns the layer, which is the object to show or hide, and overwrites `box` with the inner box
// that takes the caller's content. The title is 60 narrower than the box: 900 gives 840.
GameObject* Dialog(GameObject* canvas, const std::string& name, const std::string& title, GameObject*& box,
                   Vec2 boxSize) {
  GameObject* layer = overlays::Panel(canvas, name, kShade);
  box = Box(layer, "Box", {0.12f, 0.13f, 0.19f, 1}, kCenter, {0, 0}, boxSize);
  Text(box, "Title", title, 60, kGold, kTop, {0, -50}, {boxSize.x - 60, 90}, true);
  layer->SetActive(false);
  return layer;
}

}  // namespace hummbox::scenes
