/*
 * Turns a device's draw list into SDL calls, one frame at a time. DrawFrame sets the clip for an
 * item, then hands labels to DrawText and other graphics to DrawMesh; these work in y-up screen
 * pixels and use height_ to flip to SDL's y-down rows. Text and picture textures are cached,
 * stamped with frame_ when used, and destroyed by Evict at the end of a frame that did not use
 * them. Fonts stay open until the destructor.
 */
#include "platform/ui/Painter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ui/DrawList.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace hummbox::ui {

namespace {
constexpr int kMaxFontPixels = 512;  // a runaway font size must not ask for a huge glyph cache

// Clamps before scaling, so an overbright value saturates instead of wrapping: 1.2 gives 255, and
// 0.5 gives 127.5, which rounds to 128.
std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
// Whether the six indices at `q` are a solid, axis-aligned quad as AddQuad lays it out (four
// corners of one colour, triangles (0,1,2) (0,2,3)); its rectangle and colour when so. The
// software renderer fills rectangles many times faster than it rasterizes triangles.
bool SolidQuadAt(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, std::size_t q, SDL_FRect& rect,
                 SDL_Color& color) {
  if (q + 6 > idx.size()) return false;
  // The index is taken as non-negative here; DrawMesh refuses meshes with negative indices before
  // it calls this.
  int f = idx[q];
  if (idx[q + 1] != f + 1 || idx[q + 2] != f + 2 || idx[q + 3] != f || idx[q + 4] != f + 2 || idx[q + 5] != f + 3 ||
      static_cast<std::size_t>(f) + 3 >= v.size())
    return false;
  auto same = [](const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  const SDL_Vertex &a = v[f], &b = v[f + 1], &c = v[f + 2], &d = v[f + 3];
  if (a.position.x != b.position.x || c.position.x != d.position.x || a.position.y != d.position.y ||
      b.position.y != c.position.y || !same(a.color, b.color) || !same(a.color, c.color) || !same(a.color, d.color))
    return false;
  // The y flip in DrawMesh or a negative scale can swap the corners, so min and max keep the size
  // from going negative: corner rows 580 and 560 give a top of 560 and a height of 20.
  float x0 = std::min(a.position.x, c.position.x), x1 = std::max(a.position.x, c.position.x);
  float y0 = std::min(a.position.y, c.position.y), y1 = std::max(a.position.y, c.position.y);
  rect = {x0, y0, x1 - x0, y1 - y0};
  color = a.color;
  return true;
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log)
    : renderer_(renderer), fontFile_(std::move(fontFile)), log_(log) {
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) log_.Error(std::string("[Screen] Text cannot be drawn: ") + TTF_GetError());
}

Painter::Painter(int width, int height, std::filesystem::path fontFile, engine::Log& log)
    : fontFile_(std::move(fontFile)), log_(log), width_(width), height_(height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) log_.Error(std::string("[Screen] No off-screen surface to draw on: ") + SDL_GetError());
  // Set even when no renderer was made; the destructor tests the pointer as well.
  ownsRenderer_ = true;
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) log_.Error(std::string("[Screen] Text cannot be drawn: ") + TTF_GetError());
}

// The order matters: textures go before the renderer they belong to, fonts before TTF_Quit, and
// the software renderer before the surface it draws on. A window's renderer is left to its owner.
Painter::~Painter() {
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [k, e] : pictures_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
  if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

// Returns the font for a pixel size, opening it on first use. The size is clamped before the
// lookup, so 600 and 900 share the entry for 512. A failed open is not cached: the next call tries
// again, but the error is logged once only.
TTF_Font* Painter::Font(int pixels) {
  pixels = std::clamp(pixels, 1, kMaxFontPixels);
  if (auto it = fonts_.find(pixels); it != fonts_.end()) return it->second;
  if (!ttfStarted_) return nullptr;
  TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixels);
  if (!f) {
    if (!fontWarned_) log_.Error("[Screen] Cannot open the font " + fontFile_.string() + ": " + TTF_GetError());
    fontWarned_ = true;
    return nullptr;
  }
  fonts_[pixels] = f;
  return f;
}

void Painter::DrawFrame(engine::Device& device, int width, int height, Color clear) {
  if (!renderer_) return;
  // Moves before anything is drawn, so entries stamped during this frame differ from those last
  // used in an earlier one, which is how Evict tells them apart.
  ++frame_;
  width_ = width;
  height_ = height;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Channel(clear.r), Channel(clear.g), Channel(clear.b), 255);
  SDL_RenderClear(renderer_);
  double now = device.time().unscaledTime();
  for (const DrawItem& item : BuildDrawList(device)) {
    if (item.alpha <= 0) continue;
    if (item.clipped) {
      // Rounds outward so partly covered edge pixels stay visible: a clip from 10.4 to 20.2
      // becomes 10 to 21.
      int x0 = static_cast<int>(std::floor(item.clip.xMin())), x1 = static_cast<int>(std::ceil(item.clip.xMax()));
      int y0 = static_cast<int>(std::floor(item.clip.yMin())), y1 = static_cast<int>(std::ceil(item.clip.yMax()));
      // A label skipped here is not stamped, so Evict drops its texture and it is rendered again
      // once it comes back into view.
      if (x1 <= x0 || y1 <= y0) continue;  // clipped away entirely
      // SDL wants the top edge counted from above: in a 600 pixel high frame, a clip from y 100 to
      // 150 starts at row 450 and is 50 high.
      SDL_Rect r{x0, height_ - y1, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(renderer_, &r);
    } else {
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
    if (auto* label = dynamic_cast<const Label*>(item.graphic))
      DrawText(item, *label, now);
    else
      DrawMesh(item);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  Evict();
}

void Painter::DrawMesh(const DrawItem& item) {
  const Mesh& m = item.graphic->mesh();
  if (m.vertices.empty() || m.indices.size() < 3) return;
  int n = static_cast<int>(m.vertices.size());
  // One bad index rejects the whole mesh. The code below relies on this: SolidQuadAt and SDL index
  // the vertices directly, and the batching loop steps in threes.
  if (m.indices.size() % 3 != 0 ||
      std::any_of(m.indices.begin(), m.indices.end(), [n](int i) { return i < 0 || i >= n; })) {
    // One flag serves the whole painter, so only the first bad mesh is named in the log.
    if (!meshWarned_)
      log_.Error("[Screen] A mesh of '" + item.graphic->gameObject().name() + "' has bad triangle indices; not drawn.");
    meshWarned_ = true;
    return;
  }
  std::vector<SDL_Vertex> verts(m.vertices.size());
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const UIVertex& u = m.vertices[i];
    Vec2 p = item.toScreen.Apply({u.position.x, u.position.y});
    verts[i].position = {p.x, height_ - p.y};
    // Vertex channels run from 0 to 255 and tints from 0 to 1, so a channel of 128 under a tint of
    // 0.5 comes out as 64. The item's alpha scales only the alpha channel.
    verts[i].color = {Channel(u.color.r / 255.0f * item.tint.r), Channel(u.color.g / 255.0f * item.tint.g),
                      Channel(u.color.b / 255.0f * item.tint.b),
                      Channel(u.color.a / 255.0f * item.tint.a * item.alpha)};
    verts[i].tex_coord = {u.uv0.x, u.uv0.y};
  }
  SDL_Texture* tex = nullptr;
  if (auto* image = dynamic_cast<const Image*>(item.graphic); image && image->picture()) {
    // Null when the pixels do not fit the stated size or the texture cannot be made; the mesh is
    // then drawn below in its vertex colours, without the picture.
    tex = PictureTexture(image->picture());
    if (tex && n == 4) {
      // A plain picture: a copy samples it exactly (the software geometry path smears tiny
      // textures across a rectangle).
      const SDL_Color& c = verts[0].color;
      // The copy takes a single colour, from the first corner, and the whole texture; the mesh's
      // uvs are not read on this path. The mods stay on the cached texture, so they are set anew
      // for each copy.
      SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(tex, c.a);
      Rect r = item.toScreen.ApplyRect(item.graphic->GetPixelAdjustedRect());
      SDL_FRect dst{r.x, height_ - r.yMax(), r.width, r.height};
      SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
      return;
    }
  }
  if (!tex) {
    // Solid rectangles as fills, the other triangles in batches between them, in mesh order.
    batch_.clear();
    // Draws the triangles gathered so far. It has to run before each fill, or triangles that come
    // earlier in the mesh would land on top of the rectangle.
    auto flush = [&] {
      if (batch_.empty()) return;
      SDL_RenderGeometry(renderer_, nullptr, verts.data(), n, batch_.data(), static_cast<int>(batch_.size()));
      batch_.clear();
    };
    SDL_FRect rect;
    SDL_Color c;
    // Steps by six past a solid quad and by three past a single triangle. With nine indices, a
    // quad at 0 leaves one triangle at 6, where the quad test fails because 12 exceeds 9.
    for (std::size_t q = 0; q < m.indices.size();) {
      if (SolidQuadAt(verts, m.indices, q, rect, c)) {
        flush();
        // An opaque fill needs no blending: it is a plain copy.
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &rect);
        q += 6;
      } else {
        batch_.insert(batch_.end(), m.indices.begin() + static_cast<std::ptrdiff_t>(q),
                      m.indices.begin() + static_cast<std::ptrdiff_t>(q + 3));
        q += 3;
      }
    }
    flush();
    // An opaque last fill leaves blending off; the caret in DrawText fills with the renderer's
    // current mode and needs it on.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  SDL_RenderGeometry(renderer_, tex, verts.data(), n, m.indices.data(), static_cast<int>(m.indices.size()));
}

SDL_Texture* Painter::PictureTexture(const std::shared_ptr<const Picture>& picture) {
  const Picture& p = *picture;
  // SDL_UpdateTexture reads width * 4 bytes for each row, so a shorter buffer would be read past
  // its end.
  if (p.width <= 0 || p.height <= 0 ||
      p.rgba.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
    return nullptr;
  PictureEntry& e = pictures_[&p];
  e.usedFrame = frame_;
  // The cache is keyed by address, so a changed picture shows only through its version. Code that
  // edits pixels in place must change the version, or the old texture stays on screen.
  if (e.texture && e.version == p.version && e.keep == picture) return e.texture;
  if (e.texture) SDL_DestroyTexture(e.texture);
  e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
  if (e.texture) {
    SDL_UpdateTexture(e.texture, nullptr, p.rgba.data(), p.width * 4);
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  }
  // Recorded even if no texture was made; the null texture alone makes the next call try again.
  e.version = p.version;
  e.keep = picture;
  return e.texture;
}

void Painter::DrawText(const DrawItem& item, const Label& label, double now) {
  // Glyphs are rendered at their final screen size rather than stretched: a font size of 20 under
  // a scale of 1.5 asks for 30 pixels.
  int px = static_cast<int>(std::lround(label.fontSize * std::fabs(item.toScreen.scale.y)));
  if (px < 1) return;
  TTF_Font* font = Font(px);
  if (!font) return;
  // Alignments count row by row from the top left, so 5 means right (5 % 3 = 2) in the middle row
  // (5 / 3 = 1).
  int h = static_cast<int>(label.alignment) % 3, v = static_cast<int>(label.alignment) / 3;
  const Rect& r = item.screenRect;
  int style = label.fontStyle == FontStyle::Bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
  int wrap = label.wrap ? std::max(1, static_cast<int>(r.width)) : 0;
  int align = h == 0 ? TTF_WRAPPED_ALIGN_LEFT : h == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT;

  TextEntry& e = texts_[&label];
  e.usedFrame = frame_;
  // Colour is not compared, because the text is rendered white and tinted when copied; a fade
  // therefore costs no new rendering. An entry left at this address by another label is harmless,
  // since all inputs of the rendering are compared.
  if (e.text != label.text() || e.pixels != px || e.style != style || e.wrap != wrap || e.align != align) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    // Replaces the whole entry, so the frame stamp must be given again. Empty text keeps a null
    // texture and zero size, which the caret code below tests for.
    e = TextEntry{label.text(), px, style, wrap, align, nullptr, 0, 0, frame_};
    if (!label.text().empty()) {
      // Fonts are shared by all labels of one pixel size, so style and alignment may still be
      // those of the previous label.
      TTF_SetFontStyle(font, style);
      TTF_SetFontWrappedAlign(font, align);
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, label.text().c_str(), SDL_Color{255, 255, 255, 255}, wrap);
      if (s) {
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.w = s->w;
        e.h = s->h;
        SDL_FreeSurface(s);
        if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      }
    }
  }
  static constexpr float kFrac[3] = {0, 0.5f, 1};
  // The free space is shared out by alignment: 80 pixels of text in a rectangle 200 wide starts 0,
  // 60 or 120 pixels from its left edge. Text wider than the rectangle gives a negative space and
  // spills over on the side or sides away from the alignment.
  float x = r.x + (r.width - e.w) * kFrac[h];
  float top = r.yMax() - (r.height - e.h) * kFrac[v];  // y up
  Color c = label.color;
  Uint8 cr = Channel(c.r * item.tint.r), cg = Channel(c.g * item.tint.g), cb = Channel(c.b * item.tint.b);
  Uint8 ca = Channel(c.a * item.tint.a * item.alpha);
  if (e.texture) {
    SDL_SetTextureColorMod(e.texture, cr, cg, cb);
    SDL_SetTextureAlphaMod(e.texture, ca);
    SDL_FRect dst{x, height_ - top, static_cast<float>(e.w), static_cast<float>(e.h)};
    SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
  }
  // The caret of a field being edited, blinking twice a second.
  auto* field = label.gameObject().GetComponentInParent<InputField>();
  if (field && field->isFocused() && field->textComponent.Get() == &label && static_cast<long>(now * 2) % 2 == 0) {
    float ch = px * 1.15f;
    // After the text, or at the alignment point when there is none.
    float cx = e.w > 0 ? x + e.w + 1 : r.x + r.width * kFrac[h];
    // Centre of the caret. With no text it moves in by half its height at the top or bottom edge:
    // 20 pixel text has a 23 pixel caret, centred 11.5 below the top.
    float cy = e.h > 0 ? top - e.h / 2.0f : r.yMax() - r.height * kFrac[v] + (v == 0 ? -ch / 2 : v == 2 ? ch / 2 : 0);
    SDL_SetRenderDrawColor(renderer_, cr, cg, cb, ca);
    SDL_FRect caret{cx, height_ - (cy + ch / 2), std::max(2.0f, px / 14.0f), ch};
    SDL_RenderFillRectF(renderer_, &caret);
  }
}

void Painter::Evict() {
  // Textures of labels and pictures not drawn this frame go.
  auto sweep = [this](auto& cache) {
    std::erase_if(cache, [this](auto& kv) {
      if (kv.second.usedFrame == frame_) return false;
      if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
      return true;
    });
  };
  sweep(texts_);
  sweep(pictures_);
}

FrameImage Painter::ReadPixels() {
  FrameImage img;
  if (!renderer_) return img;
  int w = 0, h = 0;
  // Asks the renderer for its size instead of using width_ and height_, which hold what the last
  // DrawFrame was told; the buffer must fit what SDL writes. Any failure returns an empty image.
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return img;
  img.width = w;
  img.height = h;
  img.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, img.rgb.data(), w * 3) != 0) {
    log_.Error(std::string("[Screen] Cannot read the frame back: ") + SDL_GetError());
    return {};
  }
  return img;
}

}  // namespace hummbox::ui
