#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDriver.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

class Field : public UiFixture {
 protected:
  Field() {
    auto* g = Box("Name", {50, 200}, {300, 50});
    field = g->AddComponent<InputField>();
    auto* text = device_.CreateObject("Text", g);
    RectTransform::Of(*text).Stretch();
    field->textComponent = text->AddComponent<Label>();
    placeholder = device_.CreateObject("Placeholder", g);
    field->placeholder = placeholder;
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
  }
  InputField* field;
  engine::GameObject* placeholder;
  std::vector<std::string> changes, ends;
};

TEST_F(Field, SetTextNotifiesAndSetTextWithoutNotifyStaysQuiet) {
  field->SetText("Ann");
  field->SetText("Ann");  // no change, no event
  field->SetTextWithoutNotify("Bob");
  EXPECT_EQ(changes, (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(field->text(), "Bob");
  EXPECT_EQ(field->textComponent->text(), "Bob");
  EXPECT_FALSE(placeholder->activeSelf());
  field->SetTextWithoutNotify("");
  EXPECT_TRUE(placeholder->activeSelf());
  EXPECT_TRUE(ends.empty());
}

TEST_F(Field, TypingGoesToTheFocusedFieldAndEndsOnReturnOrAPressElsewhere) {
  UiDriver driver(device_);
  ASSERT_TRUE(driver.Type("Name", "Zoë!", false));
  EXPECT_TRUE(field->isFocused());
  screen_->KeyDown(Key::Backspace);
  screen_->TextInput("e\n\t");  // control characters never reach the text
  screen_->KeyDown(Key::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Zoëe"}));
  EXPECT_EQ(changes.back(), "Zoëe");

  screen_->TextInput("lost");  // nothing has the focus
  EXPECT_EQ(field->text(), "Zoëe");

  Click({100, 225});
  EXPECT_TRUE(field->isFocused());
  Click({10, 10});  // a press on empty screen ends the edit
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 2u);

  field->SetInteractable(false);
  EXPECT_FALSE(driver.Type("Name", "x"));
  EXPECT_EQ(driver.Text("Name"), "Zoëe");
}

TEST_F(Field, TheCharacterLimitCountsUtf16UnitsAndNeverSplitsAPair) {
  field->characterLimit = 3;
  field->SetText("abcdef");
  EXPECT_EQ(field->text(), "abc");
  field->SetText("ab😀");  // the emoji takes two units: it does not fit
  EXPECT_EQ(field->text(), "ab");
  field->characterLimit = 4;
  field->SetText("ab😀c");
  EXPECT_EQ(field->text(), "ab😀");
}

TEST_F(Field, HidingAFieldMidEditKeepsTheTextAndDestroyingItDropsTheFocus) {
  field->ActivateInputField();
  screen_->TextInput("Kai");
  field->gameObject().SetActive(false);
  EXPECT_EQ(ends, (std::vector<std::string>{"Kai"}));
  EXPECT_EQ(screen_->focusedField(), nullptr);

  field->gameObject().SetActive(true);
  field->ActivateInputField();
  device_.DestroyImmediate(&field->gameObject());
  EXPECT_EQ(screen_->focusedField(), nullptr);
  screen_->TextInput("after");  // nothing to type into, nothing breaks
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(Field, TheSimulatedKeyboardShowsOnlyWhileAFieldHasTheFocus) {
  screen_->SimulateKeyboard(true, 120);
  EXPECT_FALSE(screen_->keyboardVisible());
  field->ActivateInputField();
  EXPECT_TRUE(screen_->keyboardVisible());
  EXPECT_EQ(screen_->keyboardHeight(), 120);
  field->DeactivateInputField();
  EXPECT_FALSE(screen_->keyboardVisible());
  EXPECT_EQ(screen_->keyboardHeight(), 0);
}

TEST_F(Field, FocusMovesFromOneFieldToAnotherEndingTheFirstEdit) {
  auto* other = Box("Code", {50, 100}, {300, 50})->AddComponent<InputField>();
  field->ActivateInputField();
  Click({100, 125});
  EXPECT_EQ(screen_->focusedField(), other);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
