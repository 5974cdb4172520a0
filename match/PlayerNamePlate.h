// PlayerNamePlate: the name label above a player. It shows the name it is given ("Player" for a
// blank one) and, after every frame's updates, turns to face away from the main camera so that
// its text reads correctly from it.
//
// Needs: platform/anim (the main camera).
//
// The label is anything that can show a text (NameLabel): the screen layer's text widget, or the
// plain TextLabel below, which only keeps the text (headless devices and tests).
#pragma once

#include <string>
#include <string_view>

#include "platform/anim/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace hummbox::match {

class NameLabel : public engine::Component {
 public:
  virtual void SetText(std::string_view text) = 0;
  virtual const std::string& text() const = 0;
};

class TextLabel : public NameLabel {
 public:
  void SetText(std::string_view text) override { text_ = std::string(text); }
  const std::string& text() const override { return text_; }

 private:
  std::string text_;
};

class PlayerNamePlate : public engine::Component {
 public:
  // Designer-set; when unset at creation, the first label among the node's children (inactive
  // ones included) is taken.
  engine::Handle<NameLabel> playerNameText;
  bool faceCamera = true;

  // Shows `name`, or "Player" when it is blank; nothing without a label.
  void SetPlayerName(std::string_view name);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Handle<anim::Camera> mainCamera;
};

}  // namespace hummbox::match
