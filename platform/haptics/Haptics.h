// Haptics: fire-and-forget vibration presets. A desktop has no vibration motor, so playing a
// preset does nothing a player can feel or see; every play is recorded so tests can read what
// the game asked for.
//
//   haptics::PlayPreset(haptics::Preset::LightImpact);
//
// Needs: platform/engine (Device services).
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::haptics {

enum class Preset { LightImpact, Warning };
std::string_view PresetName(Preset preset);

class Haptics : public engine::Service {
 public:
  static Haptics& Of(engine::Device& device);

  void Play(Preset preset) { played_.push_back(preset); }
  // Every preset played on this device, oldest first.
  const std::vector<Preset>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }

 private:
  std::vector<Preset> played_;
};

// Plays a preset on the current device.
void PlayPreset(Preset preset);

}  // namespace hummbox::haptics
