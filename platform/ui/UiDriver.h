// UiDriver: drives a device's screens the way a player would, for game tests and bots.
//
// Widgets are found by object path ("Canvas/Menu/PlayButton", from a root of the active or the
// persistent scene) or, when the text has no '/', by object name anywhere. Clicks go through
// the real pointer path at the centre of the widget's rectangle, so a non-interactable button,
// a hidden parent or a panel lying on top is respected exactly as for a player; Click says
// whether the press reached the widget at all. The layout is brought up to date first.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Device.h"

namespace hummbox::ui {

class Screen;

enum class ClickResult {
  Clicked,         // the press went down and up on the widget (its click handlers ran)
  NotFound,        // no object by that path or name
  Hidden,          // the object is not active in the hierarchy
  Covered,         // the press landed on something else
  NotInteractable  // the press reached it, but it is not interactable (nothing ran)
};
const char* ToString(ClickResult r);

class UiDriver {
 public:
  explicit UiDriver(engine::Device& device);

  engine::GameObject* Find(std::string_view pathOrName) const;

  ClickResult Click(std::string_view pathOrName);
  // Clicks the field (to focus it), types the text and presses Return to end the edit.
  // False when the field could not take the focus.
  bool Type(std::string_view pathOrName, std::string_view text, bool endEdit = true);

  // A label's or input field's text ("" when neither).
  std::string Text(std::string_view pathOrName) const;
  // Active in the hierarchy and not faded out by its groups.
  bool IsVisible(std::string_view pathOrName) const;
  // A button or field that would react to the pointer.
  bool IsInteractable(std::string_view pathOrName) const;

  Screen& screen() const;

 private:
  engine::Device& device_;
};

}  // namespace hummbox::ui
