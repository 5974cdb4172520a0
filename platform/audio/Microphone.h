// Microphone: capture from an input device into a clip, on the current device. Start gives a
// mono capture clip of lengthSec seconds at `frequency` that fills from frame 0 while the game
// runs; GetPosition is the frame the next sample will be written to. A non-looping capture ends
// by itself when its clip is full; a looping one wraps to frame 0. The caller owns the clip
// (destroy it when done); destroying it ends the capture.
//
// Device names: the empty name means the default device. The backend (SDL capture, a synthetic
// microphone, or a file played in) is the device's AudioSystem's choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hummbox::audio {

class Microphone {
 public:
  // Names of the capture devices; may be empty.
  static std::vector<std::string> devices();
  // A capture clip, or null (with an error logged) when there is no such device, the arguments
  // are out of range (length 1..3600 s, frequency 1..192000 Hz) or the device does not open.
  // Starting a device that already records ends that capture first.
  static AudioClip* Start(std::string_view deviceName, bool loop, int lengthSec, int frequency);
  static bool IsRecording(std::string_view deviceName);
  // The write position in frames while recording, 0 otherwise.
  static int GetPosition(std::string_view deviceName);
  static void End(std::string_view deviceName);
};

}  // namespace hummbox::audio
