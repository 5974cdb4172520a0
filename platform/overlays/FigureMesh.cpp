/*
 * Appends a figure's shapes to a mesh in the order the figure lists them, leaving what the helper
 * already holds. Only two opposite corners go through toLocal, so the mapping must keep the axes
 * aligned.
 */
#include "platform/overlays/FigureMesh.h"

#include <cmath>
#include <numbers>

namespace hummbox::overlays {

void AddFigureShapes(ui::VertexHelper& vh, const anim::CharacterFigure& figure, const ToLocal& toLocal) {
  constexpr int kSegments = 28;
  for (const anim::Shape& s : figure.Shapes()) {
    engine::Color32 c = engine::Color32::From(s.color);
    engine::Vec2 lo = toLocal(s.center.x - s.size.x / 2, s.center.y - s.size.y / 2);
    engine::Vec2 hi = toLocal(s.center.x + s.size.x / 2, s.center.y + s.size.y / 2);
    if (s.kind == anim::Shape::Kind::Rect) {
      vh.AddQuad(lo, hi, c);
      continue;
    }
    engine::Vec2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    float rx = (hi.x - lo.x) / 2, ry = (hi.y - lo.y) / 2;
    int centre = vh.currentVertCount();
    vh.AddVert({mid.x, mid.y, 0}, c);
    for (int i = 0; i < kSegments; ++i) {
      float a = 2 * std::numbers::pi_v<float> * i / kSegments;
      vh.AddVert({mid.x + rx * std::cos(a), mid.y + ry * std::sin(a), 0}, c);
    }
    // Rim vertices follow the centre. At i = 27, (27 + 1) % 28 is 0, so the last triangle joins
    // rim vertex 28 to 1 and closes the ellipse.
    for (int i = 0; i < kSegments; ++i) vh.AddTriangle(centre, centre + 1 + i, centre + 1 + (i + 1) % kSegments);
  }
}

}  // namespace hummbox::overlays
