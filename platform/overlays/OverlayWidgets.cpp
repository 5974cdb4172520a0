/*
 * Builds the basic pieces of the overlays: a canvas, a filled panel, a label and a button. Panels
 * and labels start out stretched over their parent, and callers that want another place or size
 * set it on the returned object.
 */
#include "platform/overlays/OverlayWidgets.h"

#include "platform/ui/Canvas.h"

namespace hummbox::overlays {

engine::GameObject* MakeOverlayCanvas(engine::Device& device, const std::string& name, int sortingOrder) {
  engine::GameObject* root = device.CreateObject(name);
  root->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  // A default that callers may replace; KeyboardAreaView switches the scaler to constant pixel
  // size.
  root->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  // Keeps the overlay alive when scenes are replaced.
  device.DontDestroyOnLoad(root);
  return root;
}

engine::GameObject* Panel(engine::GameObject* parent, const std::string& name, ui::Color color) {
  engine::GameObject* g = parent->device().CreateObject(name, parent);
  ui::RectTransform::Of(*g).Stretch();
  g->AddComponent<ui::Image>()->SetColor(color);
  return g;
}

ui::Label* Text(engine::GameObject* parent, const std::string& name, const std::string& text, float size,
                ui::Color color, bool bold) {
  engine::GameObject* g = parent->device().CreateObject(name, parent);
  ui::RectTransform::Of(*g).Stretch();
  auto* l = g->AddComponent<ui::Label>();
  l->SetText(text);
  l->fontSize = size;
  l->color = color;
  l->fontStyle = bold ? ui::FontStyle::Bold : ui::FontStyle::Normal;
  return l;
}

ui::Button* TextButton(engine::GameObject* parent, const std::string& name, const std::string& caption,
                       ui::Color background, ui::Color textColor, std::function<void()> onClick) {
  // The button shares its object with the background image, and the caption is a child, so placing
  // the returned button moves all of it.
  engine::GameObject* g = Panel(parent, name, background);
  auto* b = g->AddComponent<ui::Button>();
  Text(g, "Caption", caption, 48, textColor, true);
  b->onClick.AddListener(std::move(onClick));
  return b;
}

}  // namespace hummbox::overlays
