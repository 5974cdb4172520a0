// AudioContainer: reads what a sound file's container says about itself before it is decoded,
// so the decoder can hold the file to it. WAV and RF64: the chunk walk, the sample layout of the
// "fmt " chunk and the size of the "data" chunk. Ogg: every page in place, with a good checksum,
// in sequence, the last one ending the stream. MP3: the frame and byte counts of a Xing, Info or VBRI
// header where the encoder wrote one. A container the walk does not recognise gives no claim
// (the decoder's own check then refuses it).
//
// Needs: nothing beyond the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hummbox::audio {

enum class AudioType;

struct ContainerClaim {
  std::string fault;         // empty when the container is sound: "cut short", "damaged", ...
  std::int64_t frames = -1;  // the frames it declares; -1 when it declares none
  std::int64_t slack = 0;    // how many fewer frames a whole file may still decode to (codec delay)
};

class AudioContainer {
 public:
  static ContainerClaim Read(std::span<const std::uint8_t> bytes, AudioType type);

 private:
  static ContainerClaim ReadRiff(std::span<const std::uint8_t> bytes);
  static ContainerClaim ReadOgg(std::span<const std::uint8_t> bytes);
  static ContainerClaim ReadMpeg(std::span<const std::uint8_t> bytes);
};

}  // namespace hummbox::audio
