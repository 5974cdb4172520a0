/*
 * Decodes a sound file once into a mono buffer and reads it back as an endless loop at whatever
 * rate the microphone asks for. The function handed out shares ownership of the buffer.
 */
#include "platform/audio/FileMicrophone.h"

#include "platform/audio/AudioDecoder.h"

namespace hummbox::audio {

std::shared_ptr<const FileMicrophone> FileMicrophone::Load(const std::filesystem::path& file, std::string* error) {
  auto type = AudioDecoder::TypeFromPath(file);
  if (!type) {
    if (error) *error = file.filename().string() + " is not an MP3, WAV or Ogg Vorbis file";
    return nullptr;
  }
  DecodedAudio decoded;
  if (!AudioDecoder::Decode(file, *type, decoded, error)) return nullptr;
  // SampleAt divides by the buffer's size, so an empty one must never get past here.
  if (decoded.frames() <= 0 || decoded.frequency <= 0) {
    if (error) *error = file.filename().string() + " holds no sound";
    return nullptr;
  }
  auto source = std::make_shared<FileMicrophone>();
  source->frequency_ = decoded.frequency;
  source->mono_.resize(static_cast<std::size_t>(decoded.frames()));
  for (std::size_t f = 0; f < source->mono_.size(); ++f) {
    float sum = 0;
    for (int c = 0; c < decoded.channels; ++c) sum += decoded.samples[f * decoded.channels + c];
    source->mono_[f] = sum / static_cast<float>(decoded.channels);
  }
  return source;
}

float FileMicrophone::SampleAt(std::int64_t frame, int frequency) const {
  if (frequency <= 0 || frame < 0) return 0.0f;
  // The microphone's frame at its frequency, as a frame of the file at the file's.
  std::int64_t at = frame * frequency_ / frequency;
  // At 48000 Hz, frame 48000 of a 44100 Hz file maps to 44100; if the file has 30000 frames, it
  // wraps to 14100.
  return mono_[static_cast<std::size_t>(at % static_cast<std::int64_t>(mono_.size()))];
}

SyntheticMicrophone::SampleFunction FileMicrophone::Function() const {
  // Works only on an object held by a shared_ptr, as Load makes it.
  std::shared_ptr<const FileMicrophone> self = shared_from_this();
  return [self](std::int64_t frame, int frequency) { return self->SampleAt(frame, frequency); };
}

}  // namespace hummbox::audio
