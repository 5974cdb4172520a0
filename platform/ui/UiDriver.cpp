/*
 * Works widgets by path or name through the device's Screen, much as a user would. Click sends a
 * press and release at the widget's centre, and Type builds on it to gain the focus before sending
 * text. The queries read the components directly and send no input. Each method looks its object
 * up afresh, since handlers run by earlier input may have removed it.
 */
#include "platform/ui/UiDriver.h"

#include "platform/engine/EnumNames.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::ui {

const char* ToString(ClickResult r) {
  // Each name is a literal, so the view's data ends in a zero.
  static constexpr std::string_view kNames[] = {"Clicked", "NotFound", "Hidden", "Covered", "NotInteractable"};
  return engine::EnumName(kNames, r, "?").data();
}

namespace {
// A button or field takes a press only while interactable; any other widget always does.
bool AcceptsPress(const engine::GameObject& g) {
  // A missing component passes the test, so an object with neither is accepted.
  if (auto* b = g.GetComponent<Button>(); b && !b->IsInteractable()) return false;
  if (auto* f = g.GetComponent<InputField>(); f && !f->IsInteractable()) return false;
  return true;
}
}  // namespace

UiDriver::UiDriver(engine::Device& device) : device_(device) {}

Screen& UiDriver::screen() const {
  return Screen::Of(device_);
}

engine::GameObject* UiDriver::Find(std::string_view pathOrName) const {
  if (pathOrName.empty()) return nullptr;
  auto slash = pathOrName.find('/');
  if (slash == std::string_view::npos) return device_.FindObjectByName(pathOrName);
  // "Menu/Panel/Play" looks for a root named "Menu" and then for "Panel/Play" below it. The active
  // scene comes before the persistent one, and a root of the right name without the rest does not
  // end the search.
  std::string_view rootName = pathOrName.substr(0, slash);
  std::string_view rest = pathOrName.substr(slash + 1);
  for (engine::Scene* s : {&device_.scenes().ActiveScene(), &device_.scenes().PersistentScene()})
    for (auto& root : s->roots())
      if (root->name() == rootName)
        if (engine::GameObject* g = root->Find(rest)) return g;
  return nullptr;
}

ClickResult UiDriver::Click(std::string_view pathOrName) {
  engine::GameObject* g = Find(pathOrName);
  if (!g) return ClickResult::NotFound;
  if (!g->activeInHierarchy()) return ClickResult::Hidden;
  Screen& s = screen();
  // Rectangles must be up to date before the centre is taken, or a widget added or moved since the
  // last pass would be pressed in the wrong place.
  s.UpdateLayout();
  Vec2 at = RectTransform::Of(*g).ScreenRect().center();
  // The top-most hit is often a child, such as a button's caption, so the widget counts as reached
  // when it is the hit object or one of its ancestors.
  engine::GameObject* hit = s.Raycast(at);
  bool reaches = false;
  for (engine::GameObject* h = hit; h; h = h->parent())
    if (h == g) reaches = true;
  // Judged as the press meets the widget: its handlers may disable, re-enable or remove it.
  const bool accepts = AcceptsPress(*g);
  // The input is sent even when the widget is covered or not interactable, so whatever lies on top
  // receives it. From here on `g` must not be used, as a handler may have destroyed it.
  s.PointerDown(at);
  s.PointerUp(at);
  if (!reaches) return ClickResult::Covered;
  return accepts ? ClickResult::Clicked : ClickResult::NotInteractable;
}

bool UiDriver::Type(std::string_view pathOrName, std::string_view text, bool endEdit) {
  if (Click(pathOrName) != ClickResult::Clicked) return false;
  engine::GameObject* g = Find(pathOrName);
  auto* field = g ? g->GetComponent<InputField>() : nullptr;
  // Text goes to whichever field has the focus, so without this check it could end up in another
  // one.
  if (!field || !field->isFocused()) return false;
  Screen& s = screen();
  // The text is added to what the field already holds; nothing is cleared first.
  s.TextInput(text);
  if (endEdit) s.KeyDown(Key::Return);
  return true;
}

std::string UiDriver::Text(std::string_view pathOrName) const {
  engine::GameObject* g = Find(pathOrName);
  if (!g) return "";
  // The field is asked before any label, so its own text wins over that of a label beneath it. A
  // missing object and an empty text both give "".
  if (auto* f = g->GetComponent<InputField>()) return f->text();
  if (auto* l = g->GetComponent<Label>()) return l->text();
  if (auto* l = g->GetComponentInChildren<Label>()) return l->text();  // a button's caption
  return "";
}

bool UiDriver::IsVisible(std::string_view pathOrName) const {
  engine::GameObject* g = Find(pathOrName);
  // Looks only at activity and group alpha: a widget that is covered or off the screen still
  // counts as visible.
  return g && g->activeInHierarchy() && CanvasGroup::EffectiveAlpha(*g) > 0;
}

bool UiDriver::IsInteractable(std::string_view pathOrName) const {
  engine::GameObject* g = Find(pathOrName);
  if (!g) return false;
  // Differs from AcceptsPress for other widgets: an object with neither component is not
  // interactable here, though Click can still report Clicked for it.
  if (auto* b = g->GetComponent<Button>()) return b->IsInteractable();
  if (auto* f = g->GetComponent<InputField>()) return f->IsInteractable();
  return false;
}

}  // namespace hummbox::ui
