/*
 * Mixes a device's sources into an output block once per frame and fills microphone clips from
 * their streams. The PreDraw hook calls Pump, which asks the output how many frames it wants, lets
 * Mix run each voice over that span, submits the block if the output takes samples, then serves
 * the captures. Positions advance even when nothing is rendered, so game logic sees the same
 * timing with or without sound. Sources are held as raw pointers and must unregister before they
 * die; clips are held by handles and may vanish at any moment.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Text.h"

namespace hummbox::audio {

using engine::text::Format;

namespace {

// The longest capture at the highest rate is 3600 × 192000 = 691,200,000 frames, which still fits
// an int. The frequency limit also bounds the output rate in Validate.
constexpr int kMaxMicrophoneSeconds = 3600;
constexpr int kMaxMicrophoneFrequency = 192000;

// Adds (or, with render false, only steps over) `frames` output frames of `clip` starting at
// clip frame `position`, `step` clip frames per output frame. Returns the new position, or a
// negative value once a non-looping voice has played out. Positions are computed from the start
// of the block, not summed step by step, so that a resampled clip ends exactly on time.
double RunVoice(const AudioClip& clip, double position, double step, int frames, float gain, bool loop, bool render,
                float* out, int outChannels) {
  const double length = clip.samples();
  const double slack = 1e-6;  // rounding must not leave a voice a hair short of its end
  // A silent voice skips the sample work but still gets its new position below, so a muted source
  // stays in time.
  if (render && gain > 0) {
    const int channels = clip.channels();
    const float* data = clip.data().data();
    const int last = clip.samples() - 1;
    for (int i = 0; i < frames; ++i) {
      double at = position + step * i;
      if (at >= length - slack) {
        if (!loop) break;
        at = std::fmod(at, length);
      }
      int i0 = std::min(static_cast<int>(at), last);
      // Linear interpolation between two neighbouring frames: at 10.25 the result is frame 10 plus
      // a quarter of the way to frame 11.
      float frac = static_cast<float>(at - i0);
      // Past the last frame a loop blends into frame 0, so the seam is smooth; a non-looping clip
      // holds its last frame.
      int i1 = i0 < last ? i0 + 1 : (loop ? 0 : last);
      const float* a = data + static_cast<std::ptrdiff_t>(i0) * channels;
      const float* b = data + static_cast<std::ptrdiff_t>(i1) * channels;
      float* o = out + static_cast<std::ptrdiff_t>(i) * outChannels;
      auto sampleAt = [&](int ch) { return frac == 0 ? a[ch] : a[ch] + (b[ch] - a[ch]) * frac; };
      // Mono output averages the clip's channels, which keeps a stereo clip from doubling in
      // level.
      if (outChannels == 1 && channels > 1) {
        float sum = 0;
        for (int ch = 0; ch < channels; ++ch) sum += sampleAt(ch);
        o[0] += gain * sum / static_cast<float>(channels);
      } else {
        // The remainder sends a mono clip to both outputs; clip channels beyond the output's count
        // are not heard.
        for (int ch = 0; ch < outChannels; ++ch) o[ch] += gain * sampleAt(ch % channels);
      }
    }
  }
  // With 1000 frames, position 900, step 1 and a block of 200, the end is 1100: a loop returns
  // 100, a single play returns −1.
  double end = position + step * frames;
  if (end < length - slack) return end;
  return loop ? std::fmod(end, length) : -1;
}

}  // namespace

// One running recording. The clip belongs to the caller, so only a handle is kept; `position` is
// the next frame to write, and `device` is the name as the caller gave it, empty included.
struct AudioSystem::Capture {
  std::string device;
  engine::Handle<AudioClip> clip;
  bool loop = false;
  int position = 0;
  std::unique_ptr<CaptureStream> stream;
};

bool AudioConfig::Validate(std::string& error) const {
  if (frequency < 8000 || frequency > kMaxMicrophoneFrequency)
    return error = Format("the output rate {0} Hz is outside 8000..192000", frequency), false;
  if (channels != 1 && channels != 2) return error = Format("{0} output channels (use 1 or 2)", channels), false;
  // Written as a negated range so that NaN is refused too.
  if (!(mixAheadSeconds > 0 && mixAheadSeconds <= 1)) return error = "the mix-ahead time must lie in (0, 1] s", false;
  return true;
}

AudioSystem::AudioSystem(engine::Device& device, AudioConfig config)
    : device_(device), config_(std::move(config)), mixer_(AudioMixer::CreateDefault()) {
  // Only the three checked numbers are reset; the chosen backends and device names stay as asked.
  if (std::string problem; !config_.Validate(problem)) {
    device_.log().Error("[Audio] Bad audio settings: " + problem + "; using the defaults.");
    AudioConfig defaults;
    config_.frequency = defaults.frequency;
    config_.channels = defaults.channels;
    config_.mixAheadSeconds = defaults.mixAheadSeconds;
  }
  if (!AudioDecoder::Mp3Supported())
    device_.log().Error("[Audio] This build's libsndfile cannot decode MP3; MP3 sounds will fail to load.");

  if (config_.output == AudioConfig::Output::Sdl) {
    auto sdl = SdlOutput::Open(config_.sdlDriver, config_.sdlOutputDevice, config_.frequency, config_.channels,
                               config_.mixAheadSeconds, outputError_);
    if (sdl) {
      output_ = std::move(sdl);
      outputKind_ = AudioConfig::Output::Sdl;
    } else {
      device_.log().Warning("[Audio] No sound output (" + outputError_ + "); playing silently.");
    }
  }
  // Also reached when SDL failed to open; outputKind_ then keeps its initial Null.
  if (!output_) output_ = std::make_unique<NullOutput>(config_.frequency, config_.channels, config_.keepNullOutput);

  if (config_.capture == AudioConfig::Capture::Sdl)
    capture_ = std::make_unique<SdlCapture>(config_.sdlDriver);
  else
    capture_ = std::make_unique<SyntheticMicrophone>();

  // Hooked last, when the mixer and both backends exist for Pump to use.
  hook_ = device_.AddFrameHook(engine::FramePhase::PreDraw, [this] { Pump(); });
}

AudioSystem::~AudioSystem() {
  // The hook captures `this`, so it has to go before anything it uses.
  device_.RemoveFrameHook(hook_);
  captures_.clear();
}

AudioSystem& AudioSystem::Install(engine::Device& device, AudioConfig config) {
  if (AudioSystem* existing = device.FindService<AudioSystem>()) {
    device.log().Error("[Audio] The audio system is already installed on this device.");
    return *existing;
  }
  return device.AddService<AudioSystem>(device, std::move(config));
}

// Install must come before the first call here: once this has made a headless system, a later
// Install returns that one and ignores its own config.
AudioSystem& AudioSystem::Of(engine::Device& device) {
  if (AudioSystem* existing = device.FindService<AudioSystem>()) return *existing;
  return device.AddService<AudioSystem>(device, AudioConfig{});
}

AudioSystem* AudioSystem::Find(engine::Device& device) {
  return device.FindService<AudioSystem>();
}

// Null keeps the current mixer. Registered sources fall back to the new master and need routing
// again.
void AudioSystem::SetMixer(std::unique_ptr<AudioMixer> mixer) {
  if (!mixer) return;
  for (AudioSource* s : sources_) s->output_ = nullptr;  // their groups belong to the old mixer
  mixer_ = std::move(mixer);
}

int AudioSystem::outputFrequency() const {
  return output_->frequency();
}
int AudioSystem::outputChannels() const {
  return output_->channels();
}

NullOutput* AudioSystem::nullOutput() const {
  return dynamic_cast<NullOutput*>(output_.get());
}
SyntheticMicrophone* AudioSystem::syntheticMicrophone() const {
  return dynamic_cast<SyntheticMicrophone*>(capture_.get());
}

void AudioSystem::Register(AudioSource* source) {
  // A source listed twice would be mixed and advanced twice per block.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  std::erase(sources_, source);
}

void AudioSystem::Pump() {
  double now = device_.time().unscaledTime();
  // The first pump has no earlier time to compare with and takes the frame's delta. Later ones
  // measure from the previous pump, so a second call within one frame adds no time.
  double delta = lastPump_ < 0 ? device_.time().unscaledDeltaTime() : std::max(0.0, now - lastPump_);
  lastPump_ = now;
  int frames = output_->FramesWanted(delta);
  if (frames > 0) {
    bool render = output_->WantsSamples();
    Mix(frames, render);
    if (render) output_->Submit(std::span<const float>(mixBuffer_.data(), mixBuffer_.size()));
  }
  // Captures are served even when the output wants no frames.
  PumpCaptures(now);
}

void AudioSystem::Mix(int frames, bool render) {
  const int outChannels = output_->channels();
  const double outRate = output_->frequency();
  // Voices add to the buffer, so it has to start from silence.
  if (render) mixBuffer_.assign(static_cast<std::size_t>(frames) * outChannels, 0.0f);
  float* out = render ? mixBuffer_.data() : nullptr;
  for (AudioSource* s : sources_) {
    float groupGain = (s->output_ ? s->output_ : mixer_->master())->EffectiveGain();
    float gain = s->mute_ ? 0 : s->volume_ * groupGain;
    if (AudioClip* c = s->clip_.Get(); c && s->playing_ && !s->paused_) {
      // The step is the clip's rate over the output's: 44100 / 48000 = 0.91875 clip frames per
      // output frame.
      double p = RunVoice(*c, s->position_, c->frequency() / outRate, frames, gain, s->loop_, render, out, outChannels);
      if (p < 0) {
        s->playing_ = false;
        s->position_ = 0;
      } else {
        s->position_ = p;
      }
    } else if (s->playing_ && !c) {
      s->playing_ = false;  // its clip was destroyed
      s->position_ = 0;
    }
    // The predicate mixes and advances each voice as well as judging it, relying on erase_if
    // testing an element once. The source's own playing and paused flags play no part here.
    std::erase_if(s->oneShots_, [&](AudioSource::Voice& v) {
      AudioClip* c = v.clip.Get();
      if (!c) return true;
      v.position =
          RunVoice(*c, v.position, c->frequency() / outRate, frames, gain * v.scale, false, render, out, outChannels);
      return v.position < 0;
    });
  }
  // Clamped after all voices are summed: 0.8 + 0.7 = 1.5 becomes 1.
  if (render)
    for (float& x : mixBuffer_) x = std::clamp(x, -1.0f, 1.0f);
}

// `now` is the clock's absolute time, not a delta.
void AudioSystem::PumpCaptures(double now) {
  std::erase_if(captures_, [&](std::unique_ptr<Capture>& cap) {
    AudioClip* clip = cap->clip.Get();
    if (!clip) return true;  // its owner destroyed the clip: nothing left to fill
    // The buffer is shared between captures, so one microphone's samples must not reach the next
    // clip.
    captureBuffer_.clear();
    cap->stream->Read(captureBuffer_, now);
    std::span<float> data = clip->mutableData();
    const int frames = clip->samples();
    const int channels = clip->channels();
    for (float s : captureBuffer_) {
      for (int ch = 0; ch < channels; ++ch) data[static_cast<std::size_t>(cap->position) * channels + ch] = s;
      if (++cap->position == frames) {
        // Samples left in the buffer are dropped with the capture.
        if (!cap->loop) return true;  // a full clip ends a non-looping capture
        cap->position = 0;
      }
    }
    return false;
  });
}

std::vector<std::string> AudioSystem::MicrophoneDevices() {
  return capture_->Devices();
}

// A capture whose clip was destroyed counts as ended at once, even before the next pump removes
// it.
AudioSystem::Capture* AudioSystem::FindCapture(std::string_view device) {
  for (auto& c : captures_)
    if (c->device == device && c->clip) return c.get();
  return nullptr;
}

const AudioSystem::Capture* AudioSystem::FindCapture(std::string_view device) const {
  return const_cast<AudioSystem*>(this)->FindCapture(device);
}

AudioClip* AudioSystem::StartMicrophone(std::string_view device, bool loop, int lengthSec, int frequency) {
  if (lengthSec < 1 || lengthSec > kMaxMicrophoneSeconds || frequency < 1 || frequency > kMaxMicrophoneFrequency) {
    device_.log().Error(Format("[Microphone] Cannot record {0} s at {1} Hz.", lengthSec, frequency));
    return nullptr;
  }
  std::vector<std::string> names = capture_->Devices();
  // An empty name asks for the default device and passes if there is at least one.
  if (names.empty() || (!device.empty() && std::find(names.begin(), names.end(), device) == names.end())) {
    device_.log().Error(device.empty() ? std::string("[Microphone] There is no microphone.")
                                       : "[Microphone] No microphone named \"" + std::string(device) + "\".");
    return nullptr;
  }
  // Ended before the new stream opens, so a failed start leaves the device not recording.
  EndMicrophone(device);
  std::string error;
  std::unique_ptr<CaptureStream> stream = capture_->Open(std::string(device), frequency, error);
  if (!stream) {
    device_.log().Error("[Microphone] The microphone did not start: " + error);
    return nullptr;
  }
  // Made only after the stream opened, so a refused device leaves no clip behind.
  AudioClip* clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency, false);
  if (!clip) return nullptr;
  auto cap = std::make_unique<Capture>();
  cap->device = std::string(device);
  cap->clip = clip;
  cap->loop = loop;
  cap->stream = std::move(stream);
  captures_.push_back(std::move(cap));
  return clip;
}

bool AudioSystem::IsMicrophoneRecording(std::string_view device) const {
  return FindCapture(device) != nullptr;
}

int AudioSystem::MicrophonePosition(std::string_view device) const {
  const Capture* cap = FindCapture(device);
  if (!cap) return 0;
  // A position preset on the stream overrides the real one, held within the clip's length.
  if (auto preset = cap->stream->PresetPosition()) return std::clamp(*preset, 0, cap->clip->samples());
  return cap->position;
}

// The clip and what it recorded stay with the caller.
void AudioSystem::EndMicrophone(std::string_view device) {
  std::erase_if(captures_, [&](const std::unique_ptr<Capture>& c) { return c->device == device; });
}

}  // namespace hummbox::audio
