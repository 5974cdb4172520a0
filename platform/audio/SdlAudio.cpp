/*
 * Both backends first take a counted hold on SDL's audio subsystem, then open float32 devices
 * through one shared helper. For playback the caller asks how many frames the queue lacks and then
 * submits them. Capture runs the other way, with a stream emptying SDL's queue into the caller's
 * vector. Failures come back as text in `error` with a null result, not as exceptions.
 */
#include "platform/audio/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

namespace hummbox::audio {

SdlAudioLease::SdlAudioLease(const std::string& driver) {
  // SDL picks the driver when the subsystem starts, so the hint is of use only before the first
  // init.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("SDL audio did not start: ") + SDL_GetError();
    return;
  }
  ok_ = true;
  const char* current = SDL_GetCurrentAudioDriver();
  if (!driver.empty() && (!current || driver != current)) {
    // The subsystem is process-wide and was started with another driver first.
    error_ = "SDL audio runs the \"" + std::string(current ? current : "?") + "\" driver, not \"" + driver + "\"";
    // SDL counts inits, so this gives back just our own; clearing ok_ keeps the destructor from
    // giving it back twice.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ok_ = false;
  }
}

SdlAudioLease::~SdlAudioLease() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

// Opens a float32 device and starts it; 0 with SDL's reason in `error`. No format changes are
// allowed: SDL converts to the card's own, so our side keeps the rate and layout asked for.
SDL_AudioDeviceID OpenFloatDevice(const std::string& device, bool capture, int frequency, int channels,
                                  std::string& error) {
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  want.callback = nullptr;  // queued and dequeued from the main thread
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), capture ? 1 : 0, &want, &have, 0);
  // A newly opened device is paused, so without the unpause nothing would play or be recorded.
  if (id == 0)
    error = SDL_GetError();
  else
    SDL_PauseAudioDevice(id, 0);
  return id;
}

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::Open(const std::string& driver, const std::string& device, int frequency,
                                           int channels, float aheadSeconds, std::string& error) {
  auto lease = std::make_unique<SdlAudioLease>(driver);
  if (!lease->ok()) {
    error = lease->error();
    return nullptr;
  }
  SDL_AudioDeviceID id = OpenFloatDevice(device, false, frequency, channels, error);
  if (id == 0) {
    error = "the sound output did not open: " + error;
    return nullptr;
  }
  std::unique_ptr<SdlOutput> out(new SdlOutput());
  out->lease_ = std::move(lease);
  out->id_ = id;
  out->frequency_ = frequency;
  out->channels_ = channels;
  // 0.25 s at 48000 Hz gives 12000 frames. The floor of 1 keeps a zero or tiny lead from never
  // asking for a frame.
  out->aheadFrames_ = std::max(1, static_cast<int>(aheadSeconds * static_cast<float>(frequency)));
  return out;
}

SdlOutput::~SdlOutput() {
  // This body runs before lease_ is destroyed, so the device closes while our hold on the
  // subsystem still stands.
  if (id_) SDL_CloseAudioDevice(id_);
}

int SdlOutput::queuedFrames() const {
  return static_cast<int>(SDL_GetQueuedAudioSize(id_) / (sizeof(float) * static_cast<unsigned>(channels_)));
}

int SdlOutput::FramesWanted(double) {
  // With a target of 4800 frames and 4000 queued, 800 are wanted; a queue longer than the target
  // gives 0, not a negative count.
  return std::max(0, aheadFrames_ - queuedFrames());
}

void SdlOutput::Submit(std::span<const float> interleaved) {
  if (interleaved.empty()) return;
  SDL_QueueAudio(id_, interleaved.data(), static_cast<Uint32>(interleaved.size_bytes()));
}

namespace {

class SdlCaptureStream final : public CaptureStream {
 public:
  explicit SdlCaptureStream(SDL_AudioDeviceID id) : id_(id) {}
  ~SdlCaptureStream() override { SDL_CloseAudioDevice(id_); }

  void Read(std::vector<float>& out, double) override {
    float chunk[2048];
    for (;;) {
      Uint32 got = SDL_DequeueAudio(id_, chunk, sizeof chunk);
      if (got == 0) break;
      out.insert(out.end(), chunk, chunk + got / sizeof(float));
      // 10000 queued bytes come as 8192 and then 1808; the short read means the queue is drained
      // and spares another call.
      if (got < sizeof chunk) break;
    }
  }

 private:
  SDL_AudioDeviceID id_;
};

}  // namespace

SdlCapture::SdlCapture(const std::string& driver) : driver_(driver), lease_(std::make_unique<SdlAudioLease>(driver)) {}

SdlCapture::~SdlCapture() = default;

std::vector<std::string> SdlCapture::Devices() {
  std::vector<std::string> names;
  if (!lease_->ok()) return names;
  int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  return names;
}

std::unique_ptr<CaptureStream> SdlCapture::Open(const std::string& device, int frequency, std::string& error) {
  if (!lease_->ok()) {
    error = lease_->error();
    return nullptr;
  }
  SDL_AudioDeviceID id = OpenFloatDevice(device, true, frequency, 1, error);
  if (id == 0) return nullptr;
  return std::make_unique<SdlCaptureStream>(id);
}

}  // namespace hummbox::audio
