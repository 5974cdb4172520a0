#include "platform/haptics/Haptics.h"

namespace hummbox::haptics {

std::string_view PresetName(Preset preset) {
  switch (preset) {
    case Preset::LightImpact:
      return "LightImpact";
    case Preset::Warning:
      return "Warning";
  }
  return "Unknown";
}

Haptics& Haptics::Of(engine::Device& device) {
  return device.GetOrAddService<Haptics>();
}

void PlayPreset(Preset preset) {
  Haptics::Of(engine::Device::Current()).Play(preset);
}

}  // namespace hummbox::haptics
