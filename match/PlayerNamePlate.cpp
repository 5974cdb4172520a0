#include "match/PlayerNamePlate.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

void PlayerNamePlate::Awake() {
  if (!playerNameText) playerNameText = gameObject().GetComponentInChildren<NameLabel>(true);
}

void PlayerNamePlate::SetPlayerName(std::string_view name) {
  auto* label = playerNameText.Get();
  if (!label) return;
  label->SetText(engine::text::IsBlank(name) ? std::string_view("Player") : name);
}

void PlayerNamePlate::LateUpdate() {
  // Camera facing comes with the camera layer; the figures are drawn facing the screen meanwhile.
}

}  // namespace hummbox::match
