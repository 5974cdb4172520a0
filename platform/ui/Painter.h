// Painter: draws a device's screens with an SDL renderer — the solid rectangles of meshes as
// fills, their other triangles through the geometry call, pictures as textures, text through
// SDL2_ttf — and reads the result back.
// Either on a window's renderer, or on its own off-screen software surface. Internal to the
// screen layer (Screen owns it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "platform/engine/Device.h"
#include "platform/ui/UiTypes.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace hummbox::ui {

struct DrawItem;
class Label;
class Image;

class Painter {
 public:
  // Draws on a renderer someone else owns (a window's).
  Painter(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log);
  // Makes an off-screen software surface of this size; check ok().
  Painter(int width, int height, std::filesystem::path fontFile, engine::Log& log);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Clears, then draws every screen of the device (output size `width` x `height`).
  void DrawFrame(engine::Device& device, int width, int height, Color clear);
  // What was drawn, as RGB rows from the top.
  FrameImage ReadPixels();

 private:
  struct TextEntry {
    std::string text;
    int pixels = 0;
    int style = 0;
    int wrap = 0;
    int align = 0;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t usedFrame = 0;
  };
  struct PictureEntry {
    std::uint64_t version = 0;
    std::shared_ptr<const Picture> keep;  // so the address is not reused while cached
    SDL_Texture* texture = nullptr;
    std::uint64_t usedFrame = 0;
  };
  void DrawMesh(const DrawItem& item);
  void DrawText(const DrawItem& item, const Label& label, double now);
  SDL_Texture* PictureTexture(const std::shared_ptr<const Picture>& picture);
  TTF_Font* Font(int pixels);
  void Evict();

  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // off-screen only
  bool ownsRenderer_ = false;
  bool ttfStarted_ = false;
  std::filesystem::path fontFile_;
  engine::Log& log_;
  int width_ = 0, height_ = 0;
  std::map<int, TTF_Font*> fonts_;
  std::map<const Label*, TextEntry> texts_;
  std::map<const Picture*, PictureEntry> pictures_;
  std::uint64_t frame_ = 0;
  bool fontWarned_ = false;
  bool meshWarned_ = false;
  std::vector<int> batch_;  // DrawMesh's triangles between solid rectangles, kept between draws
};

}  // namespace hummbox::ui
