#include "platform/haptics/Haptics.h"

#include "platform/engine/EnumNames.h"

namespace hummbox::haptics {

std::string_view PresetName(Preset preset) {
  static constexpr std::string_view kNames[] = {"LightImpact", "Warning"};
  return engine::EnumName(kNames, preset, "Unknown");
}

Haptics& Haptics::Of(engine::Device& device) {
  return device.GetOrAddService<Haptics>();
}

void PlayPreset(Preset preset) {
  Haptics::Of(engine::Device::Current()).Play(preset);
}

}  // namespace hummbox::haptics
