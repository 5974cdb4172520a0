// AudioBackend: the two seams between the audio system and a sound device. An OutputBackend
// takes the mixed output each frame; a CaptureBackend lists input devices and opens capture
// streams that hand over what was recorded since the last frame. Both are called on the
// device's main thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hummbox::audio {

class OutputBackend {
 public:
  virtual ~OutputBackend() = default;
  virtual int frequency() const = 0;
  virtual int channels() const = 0;
  // How many frames to mix this frame, given the frame's real time step.
  virtual int FramesWanted(double realDelta) = 0;
  // False when nobody listens (the mix is skipped and sources only advance).
  virtual bool WantsSamples() const = 0;
  // The mixed frames, interleaved, FramesWanted of them.
  virtual void Submit(std::span<const float> interleaved) = 0;
};

class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Appends the mono samples captured since the last call; `now` is the device's real time in
  // seconds at this frame (the first call comes in the frame the capture started).
  virtual void Read(std::vector<float>& out, double now) = 0;
  // A write position the stream dictates instead of the real one (synthetic microphones).
  virtual std::optional<int> PresetPosition() const { return std::nullopt; }
};

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  virtual std::vector<std::string> Devices() = 0;
  // A stream of mono samples at `frequency` from `device` (empty: default), or null with the
  // reason in `error`.
  virtual std::unique_ptr<CaptureStream> Open(const std::string& device, int frequency, std::string& error) = 0;
};

}  // namespace hummbox::audio
