/*
 * Creates, fills and frees blocks of samples through one ClipStore service per device. Create
 * checks the counts and hands them to the store, which builds the clip on recycled memory where it
 * can. Destroy goes back through the store pointer kept in the clip, and the samples may then join
 * the spares. Copies in and out pass one shared range check first.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::audio {

// The device's clips. A clip is freed by Destroy or, at the latest, when the device goes.
// The samples of freed clips are kept for the next clips of about their size: every round makes
// and frees takes of the same length, and fresh memory costs a page fault per page.
class ClipStore final : public engine::Service {
 public:
  AudioClip* Add(std::string name, int frames, int channels, int frequency, bool stream) {
    std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::unique_ptr<AudioClip> clip(
        new AudioClip(std::move(name), frames, channels, frequency, stream, TakeSpare(count)));
    AudioClip* raw = clip.get();
    // Lets Destroy reach the owning store from the clip alone, with no current device needed.
    raw->store_ = this;
    clips_.emplace(raw, std::move(clip));
    return raw;
  }
  void Remove(AudioClip* clip) {
    auto it = clips_.find(clip);
    if (it == clips_.end()) return;
    // Taken out first, because the erase destroys the clip and its vector with it.
    std::vector<float> samples = std::move(it->second->data_);
    clips_.erase(it);
    KeepSpare(std::move(samples));
  }
  std::size_t Count() const { return clips_.size(); }

 private:
  static constexpr std::size_t kMaxSpares = 8;
  static constexpr std::size_t kMaxSpareSamples = std::size_t{8} << 20;  // 32 MB

  // The smallest spare that holds `count` samples without wasting more than half of it.
  std::vector<float> TakeSpare(std::size_t count) {
    // For 1000 samples, spares with a capacity of 1000 to 2001 qualify, and the smallest wins.
    // With none, the empty vector returned makes the clip allocate its own.
    auto best = spares_.end();
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
      if (it->capacity() >= count && it->capacity() / 2 <= count &&
          (best == spares_.end() || it->capacity() < best->capacity()))
        best = it;
    if (best == spares_.end()) return {};
    std::vector<float> out = std::move(*best);
    spares_.erase(best);
    spareSamples_ -= out.capacity();
    return out;
  }
  void KeepSpare(std::vector<float> samples) {
    if (samples.capacity() == 0 || samples.capacity() > kMaxSpareSamples) return;
    spareSamples_ += samples.capacity();
    spares_.push_back(std::move(samples));
    // Drops the oldest until both limits hold. The newest stays: alone it already passed the size
    // test above, so front() is never called on an empty list.
    while (spares_.size() > kMaxSpares || spareSamples_ > kMaxSpareSamples) {
      spareSamples_ -= spares_.front().capacity();
      spares_.erase(spares_.begin());
    }
  }

  std::unordered_map<AudioClip*, std::unique_ptr<AudioClip>> clips_;
  std::vector<std::vector<float>> spares_;  // oldest first
  std::size_t spareSamples_ = 0;
};

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, bool stream, std::vector<float> buffer)
    : name_(std::move(name)),
      frames_(frames),
      channels_(channels),
      frequency_(frequency),
      stream_(stream),
      data_(std::move(buffer)) {
  // Sets the length and clears what an earlier clip left; a spare with enough capacity is not
  // reallocated.
  data_.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
}

AudioClip::~AudioClip() {
  EndLife();
}

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency, bool stream) {
  engine::Device& device = engine::Device::Current();
  // Widened to 64 bits before multiplying: 2^30 frames of 4 channels would overflow an int and
  // could slip under the limit.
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

// `offset` counts frames, `count` counts samples. In a stereo clip of 100 frames, offset 90 starts
// at sample 180 and leaves room for 20. Comparing against the remainder avoids a sum that could
// wrap; an offset equal to the frame count passes only for an empty range.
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
