#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::audio {

// The device's clips. A clip is freed by Destroy or, at the latest, when the device goes.
class ClipStore final : public engine::Service {
 public:
  AudioClip* Add(std::string name, int frames, int channels, int frequency, bool stream) {
    std::unique_ptr<AudioClip> clip(new AudioClip(std::move(name), frames, channels, frequency, stream));
    AudioClip* raw = clip.get();
    raw->store_ = this;
    clips_.emplace(raw, std::move(clip));
    return raw;
  }
  void Remove(AudioClip* clip) { clips_.erase(clip); }
  std::size_t Count() const { return clips_.size(); }

 private:
  std::unordered_map<AudioClip*, std::unique_ptr<AudioClip>> clips_;
};

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, bool stream)
    : name_(std::move(name)), frames_(frames), channels_(channels), frequency_(frequency), stream_(stream) {
  data_.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
}

AudioClip::~AudioClip() {
  EndLife();
}

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency, bool stream) {
  engine::Device& device = engine::Device::Current();
  if (lengthSamples <= 0 || channels <= 0 || frequency <= 0 || std::int64_t{lengthSamples} * channels > kMaxSamples) {
    device.log().Error(engine::text::Format("[AudioClip] Cannot create clip \"{0}\": {1} frames, {2} channels, {3} Hz.",
                                            name, lengthSamples, channels, frequency));
    return nullptr;
  }
  return device.GetOrAddService<ClipStore>().Add(std::move(name), lengthSamples, channels, frequency, stream);
}

void AudioClip::Destroy(AudioClip* clip) {
  if (clip) clip->store_->Remove(clip);
}

std::size_t AudioClip::LiveCount(engine::Device& device) {
  const ClipStore* store = device.FindService<ClipStore>();
  return store ? store->Count() : 0;
}

bool AudioClip::RangeOk(std::size_t count, int offset) const {
  if (offset < 0 || offset > frames_) return false;
  std::size_t start = static_cast<std::size_t>(offset) * static_cast<std::size_t>(channels_);
  return count <= data_.size() - start;
}

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
  if (!RangeOk(data.size(), offsetSamples)) return false;
  auto from = data_.begin() + static_cast<std::ptrdiff_t>(offsetSamples) * channels_;
  std::copy(from, from + static_cast<std::ptrdiff_t>(data.size()), data.begin());
  return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
  if (!RangeOk(data.size(), offsetSamples)) return false;
  std::copy(data.begin(), data.end(), data_.begin() + static_cast<std::ptrdiff_t>(offsetSamples) * channels_);
  return true;
}

}  // namespace hummbox::audio
