// AudioSystem: a device's audio service. It keeps the mixer, the playing sources and the
// microphone captures, and once per frame (PreDraw) mixes what the sources play into the output
// and copies what the microphone heard into its capture clips. The backends are chosen per
// device, so an in-process party can run headless devices beside a real one:
//   output  Null: sources advance by the device's real frame time; nothing is heard (the mix
//                 can be kept for tests).
//           Sdl:  SDL2 audio; the mix runs a little ahead of the sound card and is queued.
//   capture Synthetic: a microphone that tests and bots control (SyntheticMicrophone.h).
//           Sdl:  SDL2 capture from a real input device.
// If the SDL output does not open, the device carries on with the null output and says why.
//
// Needs: platform/engine (a Device), SDL2 for the Sdl backends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/engine/Device.h"

namespace hummbox::audio {

class AudioSource;
class NullOutput;
class SyntheticMicrophone;

struct AudioConfig {
  enum class Output { Null, Sdl };
  enum class Capture { Synthetic, Sdl };
  Output output = Output::Null;
  Capture capture = Capture::Synthetic;
  std::string sdlDriver;          // SDL audio driver ("disk", "dummy", ...); empty: SDL's choice
  std::string sdlOutputDevice;    // empty: the default output device
  int frequency = 48000;          // output sample rate, Hz
  int channels = 2;               // output channels, 1 or 2
  float mixAheadSeconds = 0.06f;  // how far the SDL mix runs ahead of the sound card
  bool keepNullOutput = false;    // the null output keeps every mixed sample (tests)

  // False (with the reason in `error`) when a value cannot work.
  bool Validate(std::string& error) const;
};

class AudioSystem : public engine::Service {
 public:
  AudioSystem(engine::Device& device, AudioConfig config);
  ~AudioSystem() override;

  // Installs the device's audio system; a second install logs an error and returns the first.
  static AudioSystem& Install(engine::Device& device, AudioConfig config = {});
  // The device's audio system, installed headless on first use.
  static AudioSystem& Of(engine::Device& device);
  static AudioSystem* Find(engine::Device& device);

  engine::Device& device() const { return device_; }
  const AudioConfig& config() const { return config_; }
  AudioMixer& mixer() { return *mixer_; }
  // Swaps in a mixer of the caller's making (the scene's designer data). Sources keep pointers
  // to groups, so do this before sources are routed.
  void SetMixer(std::unique_ptr<AudioMixer> mixer);

  // Output facts: the backend in use (Null after a failed SDL open) and why it fell back.
  AudioConfig::Output outputKind() const { return outputKind_; }
  const std::string& outputError() const { return outputError_; }
  int outputFrequency() const;
  int outputChannels() const;
  NullOutput* nullOutput() const;                    // null unless the output is Null
  SyntheticMicrophone* syntheticMicrophone() const;  // null unless the capture is Synthetic

  // Microphone (Microphone.h forwards here).
  std::vector<std::string> MicrophoneDevices();
  AudioClip* StartMicrophone(std::string_view device, bool loop, int lengthSec, int frequency);
  bool IsMicrophoneRecording(std::string_view device) const;
  int MicrophonePosition(std::string_view device) const;
  void EndMicrophone(std::string_view device);

  // One frame of audio work; the PreDraw hook calls it (tests may too).
  void Pump();

 private:
  friend class AudioSource;
  struct Capture;
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void Mix(int frames, bool render);
  void PumpCaptures(double realDelta);
  Capture* FindCapture(std::string_view device);
  const Capture* FindCapture(std::string_view device) const;

  engine::Device& device_;
  AudioConfig config_;
  std::unique_ptr<AudioMixer> mixer_;
  std::unique_ptr<OutputBackend> output_;
  std::unique_ptr<CaptureBackend> capture_;
  AudioConfig::Output outputKind_ = AudioConfig::Output::Null;
  std::string outputError_;
  std::vector<AudioSource*> sources_;
  std::vector<std::unique_ptr<Capture>> captures_;
  std::vector<float> mixBuffer_;
  std::vector<float> captureBuffer_;
  engine::Device::HookId hook_ = 0;
  double lastPump_ = -1;
};

}  // namespace hummbox::audio
