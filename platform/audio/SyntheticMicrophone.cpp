/*
 * Turns each signal into one function from frame number and rate to a sample, with an empty
 * function for silence. Files are decoded, mixed to mono and handed on as buffers, which become an
 * interpolating function. Opening copies the current function into the stream, so a later change
 * of signal reaches only streams opened afterwards, while the preset position is read live from
 * the owner.
 */
#include "platform/audio/SyntheticMicrophone.h"

#include <cmath>
#include <memory>

#include "platform/audio/AudioDecoder.h"

namespace hummbox::audio {

class SyntheticMicrophone::Stream final : public CaptureStream {
 public:
  Stream(SyntheticMicrophone& owner, SampleFunction fn, int frequency)
      : owner_(owner), fn_(std::move(fn)), frequency_(frequency) {}

  void Read(std::vector<float>& out, double now) override {
    // The first read fixes the zero point and yields nothing; at 48000 Hz a read 0.5 s later
    // appends 24000 samples.
    if (start_ < 0) start_ = now;
    auto target = static_cast<std::int64_t>(std::llround((now - start_) * frequency_));
    for (; written_ < target; ++written_) out.push_back(fn_ ? fn_(written_, frequency_) : 0.0f);
  }
  std::optional<int> PresetPosition() const override { return owner_.preset_; }

 private:
  // Held by reference, so the microphone must outlive its streams.
  SyntheticMicrophone& owner_;
  SampleFunction fn_;
  int frequency_;
  double start_ = -1;
  std::int64_t written_ = 0;
};

SyntheticMicrophone::SyntheticMicrophone() : devices_{"Synthetic Microphone"} {}

void SyntheticMicrophone::SetSilence() {
  fn_ = nullptr;
}

void SyntheticMicrophone::SetFunction(SampleFunction fn) {
  fn_ = std::move(fn);
}

void SyntheticMicrophone::SetBuffer(std::vector<float> samples, int frequency, bool repeat) {
  if (samples.empty() || frequency <= 0) {
    fn_ = nullptr;
    return;
  }
  // Shared, so that copies of the function in open streams use the same samples.
  auto buffer = std::make_shared<const std::vector<float>>(std::move(samples));
  // Linear interpolation from the buffer's rate to the capture's.
  fn_ = [buffer, frequency, repeat](std::int64_t frame, int rate) -> float {
    const auto n = static_cast<double>(buffer->size());
    // For a 22050 Hz buffer captured at 44100 Hz, frame 3 is position 1.5, halfway between samples
    // 1 and 2.
    double at = static_cast<double>(frame) * frequency / rate;
    if (repeat) at = std::fmod(at, n);
    if (at >= n) return 0.0f;
    auto i0 = static_cast<std::size_t>(at);
    // After the last sample a repeating buffer blends towards its first, and a one-shot buffer
    // holds the last value.
    std::size_t i1 = i0 + 1 < buffer->size() ? i0 + 1 : (repeat ? 0 : i0);
    auto frac = static_cast<float>(at - static_cast<double>(i0));
    return (*buffer)[i0] + ((*buffer)[i1] - (*buffer)[i0]) * frac;
  };
}

bool SyntheticMicrophone::SetFile(const std::filesystem::path& file, std::string* error) {
  auto type = AudioDecoder::TypeFromPath(file);
  if (!type) {
    if (error) *error = "Not a .wav, .mp3 or .ogg file: " + file.filename().string();
    return false;
  }
  DecodedAudio decoded;
  if (!AudioDecoder::Decode(file, *type, decoded, error)) return false;
  std::vector<float> mono(static_cast<std::size_t>(decoded.frames()));
  for (std::size_t f = 0; f < mono.size(); ++f) {
    float sum = 0;
    for (int ch = 0; ch < decoded.channels; ++ch) sum += decoded.samples[f * decoded.channels + ch];
    mono[f] = sum / static_cast<float>(decoded.channels);
  }
  SetBuffer(std::move(mono), decoded.frequency);
  return true;
}

std::unique_ptr<CaptureStream> SyntheticMicrophone::Open(const std::string&, int frequency, std::string& error) {
  if (startFails_) {
    error = "the synthetic microphone was told to fail";
    return nullptr;
  }
  ++startCount_;
  return std::make_unique<Stream>(*this, fn_, frequency);
}

}  // namespace hummbox::audio
