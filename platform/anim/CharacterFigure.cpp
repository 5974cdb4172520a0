/*
 * Turns a style and an animator's pose into a list of coloured rectangles and ellipses in world
 * units. Shapes gathers the current pose and transform and passes them to Layout, which depends on
 * its arguments alone. The order of the list is the drawing order, so where AddOutfit and AddHair
 * are called decides what they cover.
 */
#include "platform/anim/CharacterFigure.h"

#include "platform/engine/Device.h"

namespace hummbox::anim {

Pose CharacterFigure::pose() const {
  if (auto* a = GetComponentInChildren<Animator>(true)) return a->pose();
  return {};
}

std::vector<Shape> CharacterFigure::Layout(const FigureStyle& style, const Pose& pose, engine::Vec3 feet,
                                           engine::Vec3 scale) {
  float h = style.height * scale.y;
  float w = style.bodyWidth * scale.x;
  // Head and face scale with height alone; horizontal scale widens only the body, its outfit and
  // the lean. At h = 2 the body is 1.1 tall and the head 0.84 across, centred at 1.46 and sunk
  // 0.06 into the body.
  float bodyH = h * 0.55f;
  float headD = h * 0.42f;
  float lift = pose.bob * h;
  float lean = pose.lean * w * 0.15f;

  // The body shifts half as far as the head, so a lean reads as a tilt though no shape is rotated.
  engine::Vec2 bodyC{feet.x + lean * 0.5f, feet.y + lift + bodyH / 2};
  engine::Vec2 headC{feet.x + lean, feet.y + lift + bodyH + headD / 2 - h * 0.03f};
  float eyeD = headD * 0.12f;
  float eyeDx = headD * 0.18f;
  float eyeY = headC.y + headD * 0.08f;
  float mouthW = headD * 0.3f;
  // A closed mouth keeps a slit of 0.04 head diameters; fully open it is 0.26.
  float mouthH = headD * (0.04f + 0.22f * pose.mouthOpen);
  std::vector<Shape> shapes{{Shape::Kind::Rect, bodyC, {w, bodyH}, style.body}};
  AddOutfit(shapes, style, bodyC, {w, bodyH});
  if (style.hair == Hair::Long)
    shapes.push_back(
        {Shape::Kind::Ellipse, {headC.x, headC.y - headD * 0.18f}, {headD * 1.2f, headD * 1.25f}, style.hairColor});
  shapes.push_back({Shape::Kind::Ellipse, headC, {headD, headD}, style.head});
  // Added after the head but before the eyes, so hair never hides them. Long hair gets its back
  // part above and the same top as short hair here.
  AddHair(shapes, style, headC, headD);
  shapes.push_back({Shape::Kind::Ellipse, {headC.x - eyeDx, eyeY}, {eyeD, eyeD}, style.eyes});
  shapes.push_back({Shape::Kind::Ellipse, {headC.x + eyeDx, eyeY}, {eyeD, eyeD}, style.eyes});
  shapes.push_back({Shape::Kind::Ellipse, {headC.x, headC.y - headD * 0.2f}, {mouthW, mouthH}, style.mouth});
  return shapes;
}

void CharacterFigure::AddHair(std::vector<Shape>& shapes, const FigureStyle& style, engine::Vec2 headC, float headD) {
  engine::Vec2 top{headC.x, headC.y + headD * 0.36f};
  switch (style.hair) {
    case Hair::Short:
    case Hair::Long:
      shapes.push_back({Shape::Kind::Ellipse, top, {headD * 0.98f, headD * 0.42f}, style.hairColor});
      break;
    case Hair::Cap:
      shapes.push_back({Shape::Kind::Ellipse, top, {headD * 0.96f, headD * 0.5f}, style.hairColor});
      // The brim runs from the head's centre line to 0.6 diameters right, 0.1 past the head's
      // edge.
      shapes.push_back({Shape::Kind::Rect,
                        {headC.x + headD * 0.3f, top.y - headD * 0.08f},
                        {headD * 0.6f, headD * 0.1f},
                        style.hairColor});
      break;
    case Hair::Bun:
      shapes.push_back({Shape::Kind::Ellipse, top, {headD * 0.98f, headD * 0.4f}, style.hairColor});
      shapes.push_back(
          {Shape::Kind::Ellipse, {headC.x, top.y + headD * 0.24f}, {headD * 0.38f, headD * 0.34f}, style.hairColor});
      break;
    case Hair::None:
      break;
  }
}

void CharacterFigure::AddOutfit(std::vector<Shape>& shapes, const FigureStyle& style, engine::Vec2 bodyC,
                                engine::Vec2 body) {
  switch (style.outfit) {
    case Outfit::Tie:
      shapes.push_back(
          {Shape::Kind::Rect, {bodyC.x, bodyC.y + body.y * 0.12f}, {body.x * 0.14f, body.y * 0.6f}, style.outfitColor});
      break;
    case Outfit::Skirt:
      // The centre at -0.28 and height of 0.44 put the hem at -0.5, exactly the body's lower edge.
      shapes.push_back(
          {Shape::Kind::Rect, {bodyC.x, bodyC.y - body.y * 0.28f}, {body.x * 1.3f, body.y * 0.44f}, style.outfitColor});
      break;
    case Outfit::Belt:
      shapes.push_back(
          {Shape::Kind::Rect, {bodyC.x, bodyC.y - body.y * 0.12f}, {body.x, body.y * 0.1f}, style.outfitColor});
      break;
    case Outfit::Plain:
      break;
  }
}

std::vector<Shape> CharacterFigure::Shapes() const {
  return Layout(style, pose(), transform().position(), transform().lossyScale());
}

engine::Prefab MakeCharacterPrefab(std::string name, FigureStyle style,
                                   std::shared_ptr<const AnimatorController> controller) {
  // The lambda owns copies of the style and the shared pointer, so objects built from the prefab
  // share one controller while each animator keeps its own playback.
  return engine::Prefab{std::move(name), [style, controller](engine::GameObject& root) {
                          root.AddComponent<CharacterFigure>(style);
                          root.AddComponent<Animator>(controller);
                        }};
}

}  // namespace hummbox::anim
