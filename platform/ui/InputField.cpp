/*
 * Holds the text and focus of one field and keeps the screen's focused field in step. Text changes
 * go through Apply, which limits, stores and shows the text before it notifies, so listeners find
 * the label already updated. An edit starts in ActivateInputField and ends either in
 * DeactivateInputField, which raises onEndEdit, or in OnDestroy, which only lets go of the focus.
 */
#include "platform/ui/InputField.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace hummbox::ui {

namespace {
// The longest prefix within `limit` UTF-16 units that does not split a surrogate pair.
std::string LimitUnits(std::string_view utf8, int limit) {
  if (limit <= 0 || engine::text::Utf16Length(utf8) <= static_cast<std::size_t>(limit)) return std::string(utf8);
  std::u16string u = engine::text::ToUtf16(utf8);
  std::size_t n = static_cast<std::size_t>(limit);
  // With limit 3 and "ab" plus an emoji (4 units), u[2] is a high surrogate, so n drops to 2 and
  // the emoji is left out whole.
  if (engine::text::IsHighSurrogate(u[n - 1])) --n;
  return engine::text::ToUtf8(u.substr(0, n));
}
}  // namespace

void InputField::SetText(std::string_view text) {
  Apply(text, true);
}
void InputField::SetTextWithoutNotify(std::string_view text) {
  Apply(text, false);
}

void InputField::Apply(std::string_view text, bool notify) {
  // `text` may be a view into text_, as from Backspace, so the new string is complete before text_
  // is replaced.
  std::string next = LimitUnits(text, characterLimit);
  // Compared after limiting, so typing into a full field raises no onValueChanged.
  bool changed = next != text_;
  text_ = std::move(next);
  RefreshShown();
  if (notify && changed) onValueChanged.Invoke(text_);
}

void InputField::RefreshShown() {
  if (Label* label = textComponent.Get()) label->SetText(text_);
  if (engine::GameObject* p = placeholder.Get()) p->SetActive(text_.empty());
}

void InputField::SetInteractable(bool on) {
  interactable_ = on;
  if (!on) DeactivateInputField();
}

bool InputField::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  Screen::Of(device()).SetFocusedField(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Lowered before the calls below, so if one of them leads back here the nested call returns at
  // once and onEndEdit is not raised twice.
  focused_ = false;
  Screen& screen = Screen::Of(device());
  if (screen.focusedField() == this) screen.SetFocusedField(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::AppendText(std::string_view utf8) {
  if (!focused_) return;
  // Typed text never carries control characters; a line break ends the edit instead.
  std::u16string typed = engine::text::ToUtf16(utf8);
  std::u16string kept;
  for (char16_t u : typed)
    if (!engine::text::IsControl(u)) kept.push_back(u);
  if (kept.empty()) return;
  Apply(text_ + engine::text::ToUtf8(kept), true);
}

void InputField::Backspace() {
  if (!focused_ || text_.empty()) return;
  // For "a" followed by é (bytes 61 C3 A9), n starts at 2 on a continuation byte and stops at 1 on
  // C3, which leaves "a".
  std::size_t n = text_.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;  // the whole code point
  Apply(std::string_view(text_).substr(0, n), true);
}

void InputField::OnPointerDown(const PointerEvent&) {
  ActivateInputField();
}

void InputField::OnDisable() {
  // A field hidden mid-edit ends the edit, so what was typed is kept; one being destroyed just
  // lets go of the focus.
  if (gameObject().isDestroying()) {
    // Clears focused_, so a later OnDestroy finds nothing left to do.
    OnDestroy();
    return;
  }
  DeactivateInputField();
}

void InputField::OnDestroy() {
  if (!focused_) return;
  focused_ = false;
  // Looks the screen up and tests for null, so this also works on a device that has no Screen
  // service.
  if (Screen* screen = device().FindService<Screen>(); screen && screen->focusedField() == this)
    screen->SetFocusedField(nullptr);
}

}  // namespace hummbox::ui
