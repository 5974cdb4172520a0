// Object: the base of everything a device can destroy, and Handle<T>, a weak reference that
// knows when its object is gone. Holders that do not own an object keep a Handle, never a raw
// pointer.
#pragma once

#include <memory>

namespace hummbox::engine {

struct LifeToken {};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::weak_ptr<LifeToken> LifeWeak() const { return life_; }
  bool IsAlive() const { return life_ != nullptr; }

 protected:
  // From here on every Handle to this object reads as gone.
  void EndLife() { life_.reset(); }

 private:
  std::shared_ptr<LifeToken> life_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : ptr_(p) {
    if (p) life_ = p->LifeWeak();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const std::unique_ptr<U>& p) : Handle(p.get()) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& other) : ptr_(other.Get()) {
    if (ptr_) life_ = other.Life();
  }

  T* Get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when this handle once pointed at an object that has since been destroyed.
  bool IsGone() const { return ptr_ && life_.expired(); }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  const std::weak_ptr<LifeToken>& Life() const { return life_; }
  // Identity comparison; a gone handle equals nothing but null.
  friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<LifeToken> life_;
};

}  // namespace hummbox::engine
