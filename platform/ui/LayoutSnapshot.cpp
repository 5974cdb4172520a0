/*
 * Flattens the layout fields of a canvas tree into a list that can be compared with the live
 * components later. Capture walks the active objects and stores a pointer, a kind and the values;
 * Matches follows those pointers and reads again through the same Read, so both sides are formed
 * alike. The pointers are not owned, so Matches may run only while the captured components still
 * exist.
 */
#include "platform/ui/LayoutSnapshot.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace hummbox::ui {

LayoutSnapshot::Settings LayoutSnapshot::Read(const engine::Component& c, Kind kind) {
  switch (kind) {
    case Kind::Group: {
      auto& group = static_cast<const LayoutGroup&>(c);
      return {group.padding, group.spacing, 0, group.childControlWidth, group.childControlHeight};
    }
    case Kind::Element: {
      auto& element = static_cast<const LayoutElement&>(c);
      return {{}, element.preferredWidth, element.preferredHeight, false, false};
    }
    case Kind::Fitter:
      break;
  }
  auto& fitter = static_cast<const ContentSizeFitter&>(c);
  return {{}, 0, 0, fitter.fitWidth, fitter.fitHeight};
}

void LayoutSnapshot::CaptureTree(const engine::GameObject& g) {
  if (!g.activeSelf()) return;
  for (auto& c : g.components()) {
    const engine::Component* p = c.get();
    // The kind chosen here from the dynamic type is what makes the static_cast in Read valid.
    if (dynamic_cast<const LayoutGroup*>(p))
      entries_.push_back({p, Kind::Group, Read(*p, Kind::Group)});
    else if (dynamic_cast<const LayoutElement*>(p))
      entries_.push_back({p, Kind::Element, Read(*p, Kind::Element)});
    else if (dynamic_cast<const ContentSizeFitter*>(p))
      entries_.push_back({p, Kind::Fitter, Read(*p, Kind::Fitter)});
  }
  for (auto& ch : g.children()) CaptureTree(*ch);
}

void LayoutSnapshot::Capture(const std::vector<Canvas*>& canvases) {
  entries_.clear();
  for (Canvas* c : canvases)
    if (c->gameObject().activeInHierarchy()) CaptureTree(c->gameObject());
}

bool LayoutSnapshot::Matches() const {
  for (const Entry& e : entries_)
    if (!(Read(*e.component, e.kind) == e.settings)) return false;
  return true;
}

}  // namespace hummbox::ui
