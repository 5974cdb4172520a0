/*
 * Converts between pixels in memory and encoded image files through stb. WritePng builds on
 * EncodePng, while LoadPicture and ReadPngRgb end in DecodePicture, so its size checks cover both.
 * Failures come back as an empty vector, false, null or nullopt, and nothing is logged here.
 */
#include "platform/ui/Png.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <limits>

#include "platform/engine/FileUtil.h"

namespace hummbox::ui {

namespace {
constexpr int kMaxPictureSide = 8192;  // a picture file cannot ask for more than this

// stb may hand over the output in several pieces, so each is added at the end of the vector that
// EncodePng passes as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> EncodePng(const FrameImage& image) {
  std::vector<std::uint8_t> out;
  // stb reads width * height * 3 bytes without knowing the buffer's length, so a mismatch must
  // stop here.
  if (image.empty() || image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) return out;
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 3, image.rgb.data(), image.width * 3))
    out.clear();
  return out;
}

bool WritePng(const FrameImage& image, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = EncodePng(image);
  if (bytes.empty()) return false;
  std::string error;
  return engine::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     error);
}

std::shared_ptr<Picture> DecodePicture(const std::vector<std::uint8_t>& bytes) {
  // stb takes the length as an int; a larger size would not survive the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
  int w = 0, h = 0, n = 0;
  int len = static_cast<int>(bytes.size());
  // Check the stated size before decoding, so a forged header cannot make us allocate gigabytes.
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &n) || w <= 0 || h <= 0 || w > kMaxPictureSide ||
      h > kMaxPictureSide)
    return nullptr;
  // The final 4 forces RGBA whatever the file holds; n only reports the file's own channel count.
  stbi_uc* px = stbi_load_from_memory(bytes.data(), len, &w, &h, &n, 4);
  if (!px) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(px);
  return pic;
}

std::shared_ptr<Picture> LoadPicture(const std::filesystem::path& path) {
  auto text = engine::ReadWholeFile(path);
  if (!text) return nullptr;
  return DecodePicture(std::vector<std::uint8_t>(text->begin(), text->end()));
}

std::optional<FrameImage> ReadPngRgb(const std::filesystem::path& path) {
  auto pic = LoadPicture(path);
  if (!pic) return std::nullopt;
  FrameImage img{pic->width, pic->height, {}};
  img.rgb.reserve(static_cast<std::size_t>(pic->width) * pic->height * 3);
  // Copies three of every four bytes, dropping alpha without blending it: two pixels shrink from 8
  // bytes to 6.
  for (std::size_t i = 0; i < pic->rgba.size(); i += 4) img.rgb.insert(img.rgb.end(), &pic->rgba[i], &pic->rgba[i] + 3);
  return img;
}

}  // namespace hummbox::ui
