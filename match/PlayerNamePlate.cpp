/*
 * Shows a player's name on a label and turns the node along the line from the camera to it.
 */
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
  if (!faceCamera) return;
  // Looked up again on later frames until a main camera exists.
  if (!mainCamera) mainCamera = anim::Camera::Main();
  auto* camera = mainCamera.Get();
  if (!camera) return;
  engine::Vec3 d = transform().position() - camera->transform().position();
  // Almost at the camera, within about 0.03 units, there is no usable direction, so the rotation
  // stays.
  if (engine::Vec3::Dot(d, d) <= 0.001f) return;
  transform().SetRotation(engine::Quat::LookRotation(d, engine::Vec3::Up()));
}

}  // namespace hummbox::match
