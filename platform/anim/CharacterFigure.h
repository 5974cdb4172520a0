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

// What a figure wears beyond its body and head; none of it by default.
enum class Hair { None, Short, Long, Cap, Bun };
enum class Outfit { Plain, Tie, Skirt, Belt };

struct FigureStyle {
  engine::Color body{0.95f, 0.55f, 0.25f, 1};
  engine::Color head{1.0f, 0.85f, 0.65f, 1};
  engine::Color eyes{0.1f, 0.1f, 0.15f, 1};
  engine::Color mouth{0.55f, 0.1f, 0.15f, 1};
  float height = 2;     // world units from feet to the top of the head
  float bodyWidth = 1;  // world units
  Hair hair = Hair::None;
  engine::Color hairColor{0.35f, 0.22f, 0.12f, 1};
  Outfit outfit = Outfit::Plain;
  engine::Color outfitColor{0.2f, 0.2f, 0.3f, 1};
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
  // Body, head, eyes and mouth, back to front, with the hair and outfit shapes of the style
  // among them (long hair behind the head, the rest over what it covers).
  std::vector<Shape> Shapes() const;
  static std::vector<Shape> Layout(const FigureStyle& style, const Pose& pose, engine::Vec3 feet, engine::Vec3 scale);

 private:
  static void AddHair(std::vector<Shape>& shapes, const FigureStyle& style, engine::Vec2 headC, float headD);
  static void AddOutfit(std::vector<Shape>& shapes, const FigureStyle& style, engine::Vec2 bodyC, engine::Vec2 body);
};

// A character model template: a root with the figure and an animator playing `controller`.
engine::Prefab MakeCharacterPrefab(std::string name, FigureStyle style,
                                   std::shared_ptr<const AnimatorController> controller);

}  // namespace hummbox::anim
