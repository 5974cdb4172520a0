// Feeds arbitrary bytes to the sound decoder as each of its types, through the container walks
// (RIFF and RF64 chunks, Ogg pages, MP3 headers) and libsndfile. Nothing may crash, hang or
// allocate without bound; a refused input has a reason, an accepted one whole samples. Seeds:
// short cuts of the game's own sounds in each container (WAV, RF64, WAVE_FORMAT_EXTENSIBLE, MP3,
// Ogg, .oga).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/audio/AudioDecoder.h"

using namespace hummbox::audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (AudioType type : {AudioType::WAV, AudioType::OGGVORBIS, AudioType::MPEG}) {
    DecodedAudio out;
    std::string error;
    const bool ok = AudioDecoder::DecodeBytes(bytes, type, "input", out, &error);
    if (!ok && error.empty()) std::abort();  // a failure always says why
    if (ok && (out.channels < 1 || out.samples.size() % static_cast<std::size_t>(out.channels) != 0)) std::abort();
  }
  return 0;
}
