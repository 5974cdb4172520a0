/*
 * Builds a graphic's mesh and decides when it has to be built again. RebuildIfNeeded checks the
 * dirty flag and the rectangle recorded at the last build; RebuildMeshNow then passes the old
 * mesh, wrapped in a VertexHelper, to OnUpdateMesh, which changes it in place. A direct write to
 * `color` marks nothing dirty, whereas SetColor does.
 */
#include "platform/ui/Graphic.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::ui {

void VertexHelper::AddVert(Vec3 position, Color32 color, Vec2 uv0) {
  UIVertex v;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  mesh_.vertices.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  mesh_.indices.push_back(a);
  mesh_.indices.push_back(b);
  mesh_.indices.push_back(c);
}

void VertexHelper::AddQuad(Vec2 lo, Vec2 hi, Color32 color, Vec2 uvLo, Vec2 uvHi) {
  int first = currentVertCount();
  // SetQuad writes through a raw pointer, so the four vertices have to exist before it is called.
  mesh_.vertices.resize(mesh_.vertices.size() + 4);
  SetQuad(first, lo, hi, color, uvLo, uvHi);
  // On a mesh that already has 4 vertices the new triangles are (4,5,6) and (4,6,7).
  mesh_.indices.insert(mesh_.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

void VertexHelper::SetQuad(int first, Vec2 lo, Vec2 hi, Color32 color, Vec2 uvLo, Vec2 uvHi) {
  UIVertex* v = mesh_.vertices.data() + first;
  // Texture rows run from the top, so the bottom edge takes the high v.
  v[0] = {{lo.x, lo.y, 0}, color, {uvLo.x, uvHi.y}};
  v[1] = {{lo.x, hi.y, 0}, color, {uvLo.x, uvLo.y}};
  v[2] = {{hi.x, hi.y, 0}, color, {uvHi.x, uvLo.y}};
  v[3] = {{hi.x, lo.y, 0}, color, {uvHi.x, uvHi.y}};
}

// Indices that refer to dropped vertices are not removed, so the two counts have to belong
// together.
void VertexHelper::Truncate(int vertices, int indices) {
  mesh_.vertices.resize(static_cast<std::size_t>(vertices));
  mesh_.indices.resize(static_cast<std::size_t>(indices));
}

void Graphic::Awake() {
  RectTransform::Of(gameObject());
}

RectTransform& Graphic::rectTransform() const {
  return RectTransform::Of(gameObject());
}

Rect Graphic::GetPixelAdjustedRect() const {
  return rectTransform().rect();
}

bool Graphic::RebuildIfNeeded() {
  if (!dirty_ && GetPixelAdjustedRect() == builtRect_) return false;
  RebuildMeshNow();
  return true;
}

void Graphic::RebuildMeshNow() {
  builtRect_ = GetPixelAdjustedRect();
  VertexHelper vh(mesh_);
  OnUpdateMesh(vh);
  // Cleared after OnUpdateMesh, so a SetVerticesDirty made during the build does not ask for
  // another one.
  dirty_ = false;
  ++rebuilds_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  Rect r = GetPixelAdjustedRect();
  vh.AddQuad(r.min(), r.max(), Color32::From(color));
}

}  // namespace hummbox::ui
