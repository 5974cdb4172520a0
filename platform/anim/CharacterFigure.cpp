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
  float bodyH = h * 0.55f;
  float headD = h * 0.42f;
  float lift = pose.bob * h;
  float lean = pose.lean * w * 0.15f;

  engine::Vec2 bodyC{feet.x + lean * 0.5f, feet.y + lift + bodyH / 2};
  engine::Vec2 headC{feet.x + lean, feet.y + lift + bodyH + headD / 2 - h * 0.03f};
  float eyeD = headD * 0.12f;
  float eyeDx = headD * 0.18f;
  float eyeY = headC.y + headD * 0.08f;
  float mouthW = headD * 0.3f;
  float mouthH = headD * (0.04f + 0.22f * pose.mouthOpen);
  return {
      {Shape::Kind::Rect, bodyC, {w, bodyH}, style.body},
      {Shape::Kind::Ellipse, headC, {headD, headD}, style.head},
      {Shape::Kind::Ellipse, {headC.x - eyeDx, eyeY}, {eyeD, eyeD}, style.eyes},
      {Shape::Kind::Ellipse, {headC.x + eyeDx, eyeY}, {eyeD, eyeD}, style.eyes},
      {Shape::Kind::Ellipse, {headC.x, headC.y - headD * 0.2f}, {mouthW, mouthH}, style.mouth},
  };
}

std::vector<Shape> CharacterFigure::Shapes() const {
  return Layout(style, pose(), transform().position(), transform().lossyScale());
}

engine::Prefab MakeCharacterPrefab(std::string name, FigureStyle style,
                                   std::shared_ptr<const AnimatorController> controller) {
  return engine::Prefab{std::move(name), [style, controller](engine::GameObject& root) {
                          root.AddComponent<CharacterFigure>(style);
                          root.AddComponent<Animator>(controller);
                        }};
}

}  // namespace hummbox::anim
