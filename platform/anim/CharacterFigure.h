// CharacterFigure: the 2D look of a character model: a body, a head, eyes and a mouth in its
// colours, posed each frame by the Animator on the same object (or below it). The screen layer
// draws the shapes; they are laid out here in world units around the object's world position
// (its feet), so tests can read them without a screen.
//
//   engine::Prefab pabu = anim::MakeCharacterPrefab("Pabu", style, controller);
//
// Needs: platform/engine (Component, Prefab, Math), platform/anim Animator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Scene.h"

namespace hummbox::anim {

struct FigureStyle {
  engine::Color body{0.95f, 0.55f, 0.25f, 1};
  engine::Color head{1.0f, 0.85f, 0.65f, 1};
  engine::Color eyes{0.1f, 0.1f, 0.15f, 1};
  engine::Color mouth{0.55f, 0.1f, 0.15f, 1};
  float height = 2;     // world units from feet to the top of the head
  float bodyWidth = 1;  // world units
};

struct Shape {
  enum class Kind { Rect, Ellipse } kind = Kind::Rect;
  engine::Vec2 center;  // world units
  engine::Vec2 size;    // full width and height, world units
  engine::Color color;
};

class CharacterFigure : public engine::Component {
 public:
  FigureStyle style;

  CharacterFigure() = default;
  explicit CharacterFigure(FigureStyle s) : style(s) {}

  // The pose of the animator on this object or below it; the rest pose without one.
  Pose pose() const;
  // Body, head, eyes and mouth, back to front.
  std::vector<Shape> Shapes() const;
  static std::vector<Shape> Layout(const FigureStyle& style, const Pose& pose, engine::Vec3 feet, engine::Vec3 scale);
};

// A character model template: a root with the figure and an animator playing `controller`.
engine::Prefab MakeCharacterPrefab(std::string name, FigureStyle style,
                                   std::shared_ptr<const AnimatorController> controller);

}  // namespace hummbox::anim
