/*
 * Synthesises two short mono clips when a device first asks for them and keeps them as a device
 * service until that service is destroyed.
 */
#include "scenes/UiSounds.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace hummbox::scenes {

namespace {

constexpr int kRate = 48000;

// A sine burst that dies away quickly: `hz` for `seconds`, starting at `level`.
audio::AudioClip* Tick(const std::string& name, float hz, float seconds, float level) {
  const int frames = static_cast<int>(seconds * kRate);
  audio::AudioClip* clip = audio::AudioClip::Create(name, frames, 1, kRate);
  if (!clip) return nullptr;
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // Dividing by the length makes the fade fit any clip: at the end the level is down to e^-6,
    // about 0.25% of the start, so the sound does not break off audibly.
    samples[static_cast<std::size_t>(i)] =
        level * std::exp(-t * 6 / seconds) * std::sin(2 * std::numbers::pi_v<float> * hz * t);
  }
  clip->SetData(samples, 0);
  return clip;
}

}  // namespace

UiSounds::UiSounds(engine::Device& device) {
  // Create takes no device argument, so the scope must be open before both clips are made.
  engine::DeviceScope scope(device);
  click_ = Tick("Click", 1500, 0.045f, 0.45f);
  disabledClick_ = Tick("DisabledClick", 180, 0.09f, 0.5f);
}

UiSounds::~UiSounds() {
  audio::AudioClip::Destroy(click_.Get());
  audio::AudioClip::Destroy(disabledClick_.Get());
}

UiSounds& UiSounds::Of(engine::Device& device) {
  if (auto* sounds = device.FindService<UiSounds>()) return *sounds;
  return device.AddService<UiSounds>(device);
}

}  // namespace hummbox::scenes
