// UiSounds: the interface's click sounds of one device, made once on first use — a short bright
// tick for a button that is interactable and a low, dull knock for one marked not interactable.
//
// Needs: platform/engine (Device services), platform/audio (clips).
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/engine/Device.h"
#include "platform/engine/Object.h"

namespace hummbox::scenes {

class UiSounds final : public engine::Service {
 public:
  explicit UiSounds(engine::Device& device);
  ~UiSounds() override;

  static UiSounds& Of(engine::Device& device);

  audio::AudioClip* click() const { return click_.Get(); }
  audio::AudioClip* disabledClick() const { return disabledClick_.Get(); }

 private:
  engine::Handle<audio::AudioClip> click_, disabledClick_;
};

}  // namespace hummbox::scenes
