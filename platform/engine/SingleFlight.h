// SingleFlight<T>: one shared run of an operation. Every caller during a run awaits that same
// run. A run that failed or was cancelled is replaced by the next caller's; a successful run is
// kept (and returned again) when `keepSuccess` is set, and replaced otherwise.
#pragma once

#include <functional>

#include "platform/engine/Task.h"

namespace hummbox::engine {

template <class T = void>
class SingleFlight {
 public:
  explicit SingleFlight(bool keepSuccess) : keepSuccess_(keepSuccess) {}

  Task<T> Run(const std::function<Task<T>()>& start) {
    if (current_.IsValid() && (!current_.IsCompleted() || (keepSuccess_ && current_.IsCompletedSuccessfully())))
      return current_;
    current_ = start();
    return current_;
  }
  bool IsRunning() const { return current_.IsValid() && !current_.IsCompleted(); }
  const Task<T>& Current() const { return current_; }
  void Reset() { current_ = Task<T>(); }

 private:
  bool keepSuccess_;
  Task<T> current_;
};

}  // namespace hummbox::engine
