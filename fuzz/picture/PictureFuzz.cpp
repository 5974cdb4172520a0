// Decodes arbitrary bytes as a picture file. Nothing may crash or allocate without bound; a
// decoded picture has the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/Png.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto picture = ui::DecodePicture(std::vector<std::uint8_t>(data, data + size));
  if (picture && picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4) std::abort();
  return 0;
}
