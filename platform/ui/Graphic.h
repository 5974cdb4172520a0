// Graphic: a widget that draws something in its layout rectangle, and the mesh it draws.
//
// A graphic builds its mesh in OnPopulateMesh (vertices with a position in the rectangle's
// local space, an 8-bit RGBA colour and a texture coordinate, plus triangles), and only when
// marked dirty (SetVerticesDirty) or when its rectangle changed size: the layout pass rebuilds
// it before the next draw (FramePhase::PreDraw), or RebuildMeshNow does at once. A graphic whose
// mesh changes a few vertices at a time (a moving marker) may edit its last mesh in OnUpdateMesh
// instead of building it whole. Tests read the built mesh with mesh(). The default mesh is one
// quad over the rectangle in `color`.
//
// raycastTarget: whether the pointer hits this graphic (the hit goes to the nearest object at or
// above it that handles pointer events; a graphic without one still stops the pointer).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

class RectTransform;

struct UIVertex {
  Vec3 position;          // local space, z = 0
  Color32 color;          // 8-bit RGBA
  Vec2 uv0{0, 0};         // texture coordinate (pictures)
  Vec3 normal{0, 0, -1};  // the extra attributes keep their defaults
  Vec2 uv1{0, 0};
};

struct Mesh {
  std::vector<UIVertex> vertices;
  std::vector<int> indices;  // three per triangle
  std::size_t triangleCount() const { return indices.size() / 3; }
};

// What OnPopulateMesh writes into.
class VertexHelper {
 public:
  explicit VertexHelper(Mesh& mesh) : mesh_(mesh) {}
  void Clear() {
    mesh_.vertices.clear();
    mesh_.indices.clear();
  }
  int currentVertCount() const { return static_cast<int>(mesh_.vertices.size()); }
  int currentIndexCount() const { return static_cast<int>(mesh_.indices.size()); }
  void AddVert(Vec3 position, Color32 color, Vec2 uv0 = {0, 0});
  void AddVert(const UIVertex& v) { mesh_.vertices.push_back(v); }
  void AddTriangle(int a, int b, int c);
  // Four vertices (x0,y0) (x0,y1) (x1,y1) (x1,y0) and the triangles (0,1,2) (0,2,3) over them.
  void AddQuad(Vec2 lo, Vec2 hi, Color32 color, Vec2 uvLo = {0, 0}, Vec2 uvHi = {1, 1});
  // Rewrites the four vertices of the quad AddQuad added at vertex `first`.
  void SetQuad(int first, Vec2 lo, Vec2 hi, Color32 color, Vec2 uvLo = {0, 0}, Vec2 uvHi = {1, 1});
  // Keeps only the first `vertices` vertices and `indices` indices.
  void Truncate(int vertices, int indices);

 private:
  Mesh& mesh_;
};

class Graphic : public engine::Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  void SetColor(Color c) {
    color = c;
    SetVerticesDirty();
  }
  // The mesh is rebuilt before the next draw.
  void SetVerticesDirty() { dirty_ = true; }
  bool verticesDirty() const { return dirty_; }
  // Rebuilds now when dirty or resized; returns whether it rebuilt.
  bool RebuildIfNeeded();
  void RebuildMeshNow();
  const Mesh& mesh() const { return mesh_; }
  std::uint64_t rebuildCount() const { return rebuilds_; }

  RectTransform& rectTransform() const;
  // The rectangle the mesh is built in (local space).
  Rect GetPixelAdjustedRect() const;

 protected:
  void Awake() override;
  void OnEnable() override { SetVerticesDirty(); }
  virtual void OnPopulateMesh(VertexHelper& vh);
  // `vh` holds the last built mesh; the default builds it anew with OnPopulateMesh.
  virtual void OnUpdateMesh(VertexHelper& vh) {
    vh.Clear();
    OnPopulateMesh(vh);
  }

 private:
  Mesh mesh_;
  Rect builtRect_{};
  bool dirty_ = true;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace hummbox::ui
