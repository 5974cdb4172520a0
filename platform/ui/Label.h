// Label: a line (or lines) of text in its rectangle: text, size in canvas units, colour,
// alignment and style. The text reads back exactly as set. Text is drawn with the font the
// repository ships (DejaVu Sans); with `wrap` lines break at the rectangle's width, otherwise
// only at '\n'. A label is not a pointer target unless asked.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"

namespace hummbox::ui {

class Label : public Graphic {
 public:
  Label() { raycastTarget = false; }

  const std::string& text() const { return text_; }
  void SetText(std::string_view text) {
    if (text_ == text) return;
    text_ = std::string(text);
    SetVerticesDirty();
  }

  float fontSize = 36;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  FontStyle fontStyle = FontStyle::Normal;
  bool wrap = true;

 protected:
  // Text is drawn by the renderer from the text itself, not from a mesh.
  void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }

 private:
  std::string text_;
};

}  // namespace hummbox::ui
