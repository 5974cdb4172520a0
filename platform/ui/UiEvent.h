// UiEvent<Args...>: the listener list of a widget event (a button's click, a field's end of
// edit). Listeners are added one by one, removed one by one (by the id AddListener returned, or
// by object and member function) or all at once. Raising runs them in the order added, on a
// snapshot, so a listener that removes others (or itself) changes only the next raise.
#pragma once

#include <functional>

#include "platform/engine/Event.h"

namespace hummbox::ui {

using ListenerId = engine::SubscriptionId;

template <class... Args>
class UiEvent {
 public:
  ListenerId AddListener(std::function<void(Args...)> listener) { return event_.Subscribe(std::move(listener)); }
  template <class C>
  ListenerId AddListener(C* obj, void (C::*method)(Args...)) {
    return event_.Subscribe(obj, method);
  }
  void RemoveListener(ListenerId id) { event_.Unsubscribe(id); }
  // Removes the most recently added binding of this object's method.
  template <class C>
  void RemoveListener(C* obj, void (C::*method)(Args...)) {
    event_.Unsubscribe(obj, method);
  }
  void RemoveAllListeners() { event_.Clear(); }
  std::size_t ListenerCount() const { return event_.Count(); }

  void Invoke(Args... args) const { event_.Invoke(std::forward<Args>(args)...); }

 private:
  engine::Event<Args...> event_;
};

}  // namespace hummbox::ui
