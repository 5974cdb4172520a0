// PNG reading and writing (stb_image / stb_image_write): a finished frame to PNG bytes or a
// file, and a PNG file into a picture for images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

// Empty when the image is empty or the encoder fails.
std::vector<std::uint8_t> EncodePng(const FrameImage& image);
// Writes the file whole (through a temporary file, so a failed write leaves no half file).
bool WritePng(const FrameImage& image, const std::filesystem::path& path);
// Decodes a PNG (or another format stb_image reads) from bytes; null when it cannot.
std::shared_ptr<Picture> DecodePicture(const std::vector<std::uint8_t>& bytes);
std::shared_ptr<Picture> LoadPicture(const std::filesystem::path& path);
// Reads back a PNG written by WritePng (tests).
std::optional<FrameImage> ReadPngRgb(const std::filesystem::path& path);

}  // namespace hummbox::ui
