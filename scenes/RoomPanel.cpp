/*
 * Creates the widgets of the room panel and stores them in the fields of one SessionUIManager,
 * which is added first because the later steps write into it. The only click bound here is the
 * pop-up's close button; the other buttons are just handed over. The status line and the pop-up
 * start hidden and hang outside the panel's own box, so moving that box does not move them.
 */
#include "scenes/RoomPanel.h"

#include <string>

#include "multiplayer/KeepAboveKeyboard.h"
#include "platform/engine/Device.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr ui::Color kField{0.16f, 0.17f, 0.24f, 1};
constexpr ui::Color kHint{0.50f, 0.53f, 0.62f, 1};
constexpr ui::Color kOrange{0.90f, 0.50f, 0.16f, 1};

// Turns a box into an input field. The typed text goes in as a label but the placeholder as a game
// object, hence the different forms; both are one-line labels, so a long entry does not wrap.
ui::InputField* Field(GameObject* parent, const std::string& name, const std::string& hint, Vec2 position, Vec2 size) {
  GameObject* box = Box(parent, name, kField, kTop, position, size);
  auto* field = box->AddComponent<ui::InputField>();
  field->textComponent = Line(box, "Text", "", 48, kInk, false);
  field->placeholder = &Line(box, "Placeholder", hint, 44, kHint, false)->gameObject();
  return field;
}

void BuildMicrophonePopup(multiplayer::SessionUIManager& panel, GameObject* canvas) {
  GameObject* box = nullptr;
  GameObject* popup = Dialog(canvas, "MicrophonePermissionPopup", "Microphone", box, {900, 780});
  Wrapped(box, "Body", "Every round you imitate a sound into the microphone. Allow access to play.", 44, kInk, kTop,
          {0, -170}, {780, 200});
  panel.m_EnableMicrophoneButton =
      FeltButton(box, "EnableMicrophoneButton", "Enable Microphone", kGreen, kBottom, {0, 220}, {700, 140});
  ui::Button* close = FeltButton(box, "MicrophonePopupCloseButton", "Not now", kGrey, kBottom, {0, 60}, {700, 120}, 44);
  // The handler keeps a plain reference, so the panel must live as long as this button, which
  // hangs under the canvas and not under the panel.
  close->onClick.AddListener([&panel] { panel.HideMicrophonePermissionPopup(); });
  panel.m_MicrophonePermissionPopup = popup;
}

}  // namespace

multiplayer::SessionUIManager* BuildRoomPanel(GameObject* parent, GameObject* canvas) {
  GameObject* rooms = Box(parent, "Rooms", kBox, kCenter, {0, 215}, {960, 470});
  auto* panel = rooms->AddComponent<multiplayer::SessionUIManager>();
  Text(rooms, "Caption", "PLAY", 34, kMuted, kTop, {0, -24}, {600, 50});
  panel->m_QuickPlayButton =
      FeltButton(rooms, "QuickPlayButton", "Quick Play", kOrange, kTop, {0, -80}, {880, 120}, 56);

  // Both field rows fill the 880 of the Quick Play button: 200 + 20 + 660 here, 420 + 20 + 440
  // below. Widening a field means narrowing and shifting its neighbour.
  panel->m_MaxPlayersInput = Field(rooms, "MaxPlayersInput", "2-4", {-340, -220}, {200, 110});
  panel->m_CreateSessionButton =
      FeltButton(rooms, "CreateSessionButton", "Create Private Room", kBlue, kTop, {110, -220}, {660, 110}, 46);

  panel->m_SessionCodeInput = Field(rooms, "SessionCodeInput", "Room code", {-230, -350}, {420, 100});
  panel->m_JoinSessionButton =
      FeltButton(rooms, "JoinSessionButton", "Join by Code", kGreen, kTop, {220, -350}, {440, 100}, 46);

  // With an on-screen keyboard up, the panel slides clear of it while one of its fields is typed in.
  rooms->AddComponent<multiplayer::KeepAboveKeyboard>()->inputFields = {panel->m_SessionCodeInput,
                                                                        panel->m_MaxPlayersInput};

  GameObject* status = Box(parent, "RoomStatus", {0.12f, 0.13f, 0.19f, 1}, kCenter, {0, -92}, {960, 104});
  panel->m_StatusGameObject = status;
  panel->m_StatusText = Wrapped(status, "RoomStatusText", "", 40, kGold, kCenter, {0, 0}, {920, 96});
  // The label is a child of this box, so switching the one object hides or shows both.
  status->SetActive(false);

  BuildMicrophonePopup(*panel, canvas);
  return panel;
}

}  // namespace hummbox::scenes
