// FigureMesh: the triangles of a character figure's shapes (rectangles as quads, ellipses as
// fans), for the views that draw figures. `toLocal` maps a world point to the view's space.
//
// Needs: platform/anim (CharacterFigure), platform/ui (VertexHelper).
#pragma once

#include <functional>

#include "platform/anim/CharacterFigure.h"
#include "platform/engine/Math.h"
#include "platform/ui/Graphic.h"

namespace hummbox::overlays {

using ToLocal = std::function<engine::Vec2(float x, float y)>;

void AddFigureShapes(ui::VertexHelper& vh, const anim::CharacterFigure& figure, const ToLocal& toLocal);

}  // namespace hummbox::overlays
