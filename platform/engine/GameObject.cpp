#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Device.h"

namespace hummbox::engine {

// --- Transform -------------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_.parent() ? &owner_.parent()->transform() : nullptr; }

void Transform::SetLocalScale(Vec3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  owner_.device().MarkHierarchyChanged();
}

Vec3 Transform::position() const {
  Transform* p = parent();
  if (!p) return localPosition_;
  return p->TransformPoint(localPosition_);
}

Quat Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? Vec3::Scale(p->lossyScale(), localScale_) : localScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const { return position() + rotation() * Vec3::Scale(lossyScale(), local); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 d = rotation().Inverse() * (world - position());
  Vec3 s = lossyScale();
  auto safe = [](float v, float by) { return by != 0 ? v / by : 0.0f; };
  return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}

void Transform::SetPosition(Vec3 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(Quat world) {
  Transform* p = parent();
  localRotation_ = p ? p->rotation().Inverse() * world : world;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  SetRotation(Quat::LookRotation(worldTarget - position(), worldUp));
}

// --- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(Device& device, std::string name) : device_(device), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  EndLife();
  children_.clear();
  for (auto& c : components_) c->destroying_ = true;
  ForgetLookups();
  components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return Device::Current().CreateObject(std::move(name), parent);
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g->scene_;
}

GameObject* GameObject::Root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  device_.MarkHierarchyChanged();
  bool now = activeInHierarchy();
  if (was == now || destroying_) return;
  if (now)
    device_.ActivateTree(this);
  else
    device_.DeactivateTree(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) { device_.AttachComponent(*this, std::move(c)); }

std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() {
  if (parent_) return parent_->children_;
  return scene_->roots_;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under itself
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  bool was = activeInHierarchy();
  Scene* scene = this->scene();
  auto& from = Siblings();
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  device_.MarkHierarchyChanged();
  if (parent) {
    scene_ = nullptr;
    parent->children_.push_back(std::move(self));
  } else {
    scene_ = scene;
    scene->roots_.push_back(std::move(self));
  }
  if (worldPositionStays) {
    transform_.SetPosition(wp);
    transform_.SetRotation(wr);
  }
  bool now = activeInHierarchy();
  if (was != now) {
    if (now)
      device_.ActivateTree(this);
    else
      device_.DeactivateTree(this);
  }
}

int GameObject::SiblingIndex() const {
  auto& sib = const_cast<GameObject*>(this)->Siblings();
  for (std::size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  auto& sib = Siblings();
  int cur = SiblingIndex();
  if (cur < 0) return;
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  std::unique_ptr<GameObject> self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(self));
  device_.MarkHierarchyChanged();
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* g = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& ch : g->children_)
      if (ch->name_ == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    g = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<GameObject*>(g);
}

GameObject* GameObject::FindDeep(std::string_view name) const {
  for (auto& ch : children_) {
    if (ch->name_ == name) return ch.get();
    if (GameObject* g = ch->FindDeep(name)) return g;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

}  // namespace hummbox::engine
