/*
 * Forwards microphone calls to the current device's audio system and keeps no state itself.
 */
#include "platform/audio/Microphone.h"

#include "platform/audio/AudioSystem.h"

namespace hummbox::audio {

namespace {
// Looked up anew per call, so Start and End must run with the same device current; the first call
// may install a headless system.
AudioSystem& Current() {
  return AudioSystem::Of(engine::Device::Current());
}
}  // namespace

std::vector<std::string> Microphone::devices() {
  return Current().MicrophoneDevices();
}

AudioClip* Microphone::Start(std::string_view deviceName, bool loop, int lengthSec, int frequency) {
  return Current().StartMicrophone(deviceName, loop, lengthSec, frequency);
}

bool Microphone::IsRecording(std::string_view deviceName) {
  return Current().IsMicrophoneRecording(deviceName);
}

int Microphone::GetPosition(std::string_view deviceName) {
  return Current().MicrophonePosition(deviceName);
}

void Microphone::End(std::string_view deviceName) {
  Current().EndMicrophone(deviceName);
}

}  // namespace hummbox::audio
