// InputField: an editable line of text. A press on it gives it the focus (when interactable);
// typed text then goes to it through the screen (Screen::TextInput / Screen::KeyDown), Return
// or Escape ends the edit, and so does a press anywhere else. onValueChanged runs on every
// change made by typing or SetText; SetTextWithoutNotify changes the text silently. onEndEdit
// runs with the text whenever an edit ends. characterLimit counts UTF-16 code units (0: none).
//
// It shows its text in `textComponent` and, while the text is empty, `placeholder`.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace hummbox::ui {

class Label;

class InputField : public engine::Component, public PointerDownHandler {
 public:
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  engine::Handle<Label> textComponent;
  engine::Handle<engine::GameObject> placeholder;
  int characterLimit = 0;

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool IsInteractable() const;

  bool isFocused() const { return focused_; }
  // Takes the focus (when interactable); the screen sends typed text here.
  void ActivateInputField();
  // Ends the edit: raises onEndEdit with the text when it had the focus.
  void DeactivateInputField();

  // Typing, as the screen forwards it.
  void AppendText(std::string_view utf8);
  void Backspace();

  void OnPointerDown(const PointerEvent& e) override;

 protected:
  void Start() override { RefreshShown(); }
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Apply(std::string_view text, bool notify);
  void RefreshShown();
  std::string text_;
  bool interactable_ = true;
  bool focused_ = false;
};

}  // namespace hummbox::ui
