// SdlAudio: the real backends on SDL2 audio. SdlOutput opens a playback device and is fed by
// queueing (SDL_QueueAudio) from the main thread, keeping the queue a little ahead of the sound
// card; SdlCapture opens capture devices and drains them (SDL_DequeueAudio) once per frame. No
// game code runs on SDL's audio thread. The audio subsystem is initialised with the first
// backend and released with the last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace hummbox::audio {

// Keeps SDL's audio subsystem initialised while alive.
class SdlAudioLease {
 public:
  // `driver` empty: SDL's choice. Check ok() after construction.
  explicit SdlAudioLease(const std::string& driver);
  ~SdlAudioLease();
  SdlAudioLease(const SdlAudioLease&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

class SdlOutput final : public OutputBackend {
 public:
  // Null with the reason in `error` when the device does not open.
  static std::unique_ptr<SdlOutput> Open(const std::string& driver, const std::string& device, int frequency,
                                         int channels, float aheadSeconds, std::string& error);
  ~SdlOutput() override;

  int frequency() const override { return frequency_; }
  int channels() const override { return channels_; }
  int FramesWanted(double realDelta) override;
  bool WantsSamples() const override { return true; }
  void Submit(std::span<const float> interleaved) override;

  // Frames waiting in SDL's queue.
  int queuedFrames() const;

 private:
  SdlOutput() = default;
  std::unique_ptr<SdlAudioLease> lease_;
  std::uint32_t id_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  int aheadFrames_ = 0;
};

class SdlCapture final : public CaptureBackend {
 public:
  explicit SdlCapture(const std::string& driver);
  ~SdlCapture() override;

  std::vector<std::string> Devices() override;
  std::unique_ptr<CaptureStream> Open(const std::string& device, int frequency, std::string& error) override;

 private:
  std::string driver_;
  std::unique_ptr<SdlAudioLease> lease_;
};

}  // namespace hummbox::audio
