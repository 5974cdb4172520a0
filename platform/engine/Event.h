// Event<Args...>: a plain multicast event raised synchronously. Handlers run in subscription
// order on a snapshot of the list, so (un)subscribing inside a handler affects the next raise.
// A handler's exception stops the raise and reaches the raiser.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hummbox::engine {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionId Subscribe(Handler handler) { return Add(std::move(handler), nullptr, {}); }

  // Subscribes a member function; Unsubscribe(obj, method) removes it again.
  template <class C>
  SubscriptionId Subscribe(C* obj, void (C::*method)(Args...)) {
    return Add([obj, method](Args... a) { (obj->*method)(std::forward<Args>(a)...); }, obj, KeyOf(method));
  }

  void Unsubscribe(SubscriptionId id) {
    Remove([id](const Entry& e) { return e.id == id; });
  }
  template <class C>
  void Unsubscribe(C* obj, void (C::*method)(Args...)) {
    auto key = KeyOf(method);
    // Like removing a delegate: the last matching subscription goes.
    Remove([obj, key](const Entry& e) { return e.target == obj && e.method == key; }, true);
  }
  // Removes every subscription of one object.
  void UnsubscribeAll(const void* obj) {
    Remove([obj](const Entry& e) { return e.target == obj; });
  }
  void Clear() { entries_ = std::make_shared<const std::vector<Entry>>(); }
  std::size_t Count() const { return entries_ ? entries_->size() : 0; }

  void Invoke(Args... args) const {
    auto snapshot = entries_;
    if (!snapshot) return;
    for (const auto& e : *snapshot) e.handler(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }
  // Like Invoke, but a handler's exception goes to `onFailure` and the later handlers still run.
  template <class OnFailure>
  void InvokeEach(OnFailure&& onFailure, Args... args) const {
    auto snapshot = entries_;
    if (!snapshot) return;
    for (const auto& e : *snapshot) {
      try {
        e.handler(args...);
      } catch (...) {
        onFailure(std::current_exception());
      }
    }
  }

 private:
  using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    SubscriptionId id;
    Handler handler;
    const void* target;
    MethodKey method;
  };
  template <class M>
  static MethodKey KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(MethodKey));
    MethodKey key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }
  SubscriptionId Add(Handler h, const void* target, MethodKey key) {
    auto next = entries_ ? std::make_shared<std::vector<Entry>>(*entries_) : std::make_shared<std::vector<Entry>>();
    SubscriptionId id = ++lastId_;
    next->push_back({id, std::move(h), target, key});
    entries_ = std::move(next);
    return id;
  }
  template <class Pred>
  void Remove(Pred pred, bool lastOnly = false) {
    if (!entries_) return;
    auto next = std::make_shared<std::vector<Entry>>(*entries_);
    if (lastOnly) {
      for (auto it = next->rbegin(); it != next->rend(); ++it) {
        if (pred(*it)) {
          next->erase(std::next(it).base());
          break;
        }
      }
    } else {
      std::erase_if(*next, pred);
    }
    entries_ = std::move(next);
  }

  std::shared_ptr<const std::vector<Entry>> entries_;
  SubscriptionId lastId_ = 0;
};

}  // namespace hummbox::engine
