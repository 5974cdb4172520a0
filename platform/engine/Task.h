// Task<T>: the result of an asynchronous operation, written as a C++20 coroutine.
//
// A task starts at once and runs until its first wait. Awaiting a task that has not finished
// suspends the caller; the caller resumes on its device's loop (the "continuations" step of a
// frame), never inside the code that completed the task. A failure travels as an exception
// (see Exceptions.h); a task that throws OperationCanceledException, or whose producer goes away
// without finishing it, ends cancelled.
//
// A member coroutine of an engine Object (a component) is tied to it: when the object is
// destroyed while the coroutine waits, the coroutine is not resumed but destroyed, and its task
// ends cancelled. Work that must outlive its component is written as a static coroutine.
#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Exceptions.h"
#include "platform/engine/Object.h"

namespace hummbox::engine {

class Log;
class ContinuationQueue;

// One waiting continuation: a suspended coroutine or a callback, bound to a device's queue.
struct ContinuationSlot {
  std::coroutine_handle<> handle;
  std::function<void()> callback;
  std::weak_ptr<ContinuationQueue> queue;
  std::weak_ptr<LifeToken> owner;
  bool ownerBound = false;
  bool active = true;
};
using ContinuationPtr = std::shared_ptr<ContinuationSlot>;

// A device's queue of continuations, run once per frame.
class ContinuationQueue {
 public:
  void Post(ContinuationPtr c) { items_.push_back(std::move(c)); }
  // Runs what was queued before the call; what those runs post waits for the next call.
  void RunPending(Log& log);
  // Device teardown: waiting coroutines are destroyed, never resumed.
  void DestroyAll();
  std::size_t size() const { return items_.size(); }

 private:
  std::deque<ContinuationPtr> items_;
};

// Sends a continuation to its device's queue (or destroys it when that device is gone).
void Schedule(const ContinuationPtr& c);
// The current device's queue; aborts with a message when no device is current.
std::shared_ptr<ContinuationQueue> CurrentQueue();

enum class TaskStatus { Running, Succeeded, Faulted, Canceled };

class TaskStateBase {
 public:
  TaskStatus status = TaskStatus::Running;
  std::exception_ptr error;

  void AddWaiter(ContinuationPtr c) {
    if (status != TaskStatus::Running)
      Schedule(c);
    else
      waiters_.push_back(std::move(c));
  }
  bool Finish(TaskStatus s, std::exception_ptr e) {
    if (status != TaskStatus::Running) return false;
    status = s;
    error = std::move(e);
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& c : waiting) Schedule(c);
    return true;
  }
  bool Fail(std::exception_ptr e);  // faulted, or cancelled for OperationCanceledException
  bool Cancel();
  void Rethrow() const;  // for a failed state

 private:
  std::vector<ContinuationPtr> waiters_;
};

template <class T>
class TaskState : public TaskStateBase {
 public:
  std::optional<T> value;
  bool SetResult(T v) {
    if (status != TaskStatus::Running) return false;
    value.emplace(std::move(v));
    return Finish(TaskStatus::Succeeded, nullptr);
  }
};

template <>
class TaskState<void> : public TaskStateBase {
 public:
  bool SetResult() { return Finish(TaskStatus::Succeeded, nullptr); }
};

// Ends a state cancelled when the last thing that could finish it goes away.
struct TaskProducer {
  std::shared_ptr<TaskStateBase> state;
  explicit TaskProducer(std::shared_ptr<TaskStateBase> s) : state(std::move(s)) {}
  ~TaskProducer() {
    if (state && state->status == TaskStatus::Running) state->Cancel();
  }
};

// Promise data that ties a coroutine to the object it is a member of.
struct OwnedPromise {
  std::weak_ptr<LifeToken> owner;
  bool ownerBound = false;
};

template <class T>
class Task;

template <class T>
struct TaskPromise;

template <class T>
struct TaskPromiseBase : OwnedPromise {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  TaskPromiseBase() = default;
  template <class Self, class... Rest>
  explicit TaskPromiseBase(Self& self, Rest&...) {
    if constexpr (std::is_base_of_v<Object, std::remove_cvref_t<Self>>) {
      owner = self.LifeWeak();
      ownerBound = true;
    }
  }
  ~TaskPromiseBase() {
    if (state->status == TaskStatus::Running) state->Cancel();
  }
  Task<T> get_return_object();
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->Fail(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  using TaskPromiseBase<T>::TaskPromiseBase;
  template <class U>
  void return_value(U&& v) {
    this->state->SetResult(T(std::forward<U>(v)));
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  using TaskPromiseBase<void>::TaskPromiseBase;
  void return_void() { state->SetResult(); }
};

// A continuation that resumes `h` on the current device, tied to h's owner when it has one.
template <class P>
ContinuationPtr MakeContinuation(std::coroutine_handle<P> h) {
  auto slot = std::make_shared<ContinuationSlot>();
  slot->handle = h;
  slot->queue = CurrentQueue();
  if constexpr (std::is_base_of_v<OwnedPromise, P>) {
    slot->owner = h.promise().owner;
    slot->ownerBound = h.promise().ownerBound;
  }
  return slot;
}

template <class T>
struct TaskAwaiter {
  std::shared_ptr<TaskState<T>> state;
  ContinuationPtr slot;

  bool await_ready() const { return !state || state->status != TaskStatus::Running; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    slot = MakeContinuation(h);
    state->AddWaiter(slot);
  }
  T await_resume() {
    slot.reset();
    if (!state) throw InvalidOperationException("Awaited an empty task.");
    if (state->status != TaskStatus::Succeeded) state->Rethrow();
    if constexpr (!std::is_void_v<T>) return *state->value;
  }
  TaskAwaiter(std::shared_ptr<TaskState<T>> s) : state(std::move(s)) {}
  TaskAwaiter(const TaskAwaiter&) = delete;
  ~TaskAwaiter() {
    if (slot) slot->active = false;
  }
};

template <class T = void>
class Task {
 public:
  using promise_type = TaskPromise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

  bool IsValid() const { return state_ != nullptr; }
  TaskStatus Status() const { return state_ ? state_->status : TaskStatus::Running; }
  bool IsCompleted() const { return state_ && state_->status != TaskStatus::Running; }
  bool IsCompletedSuccessfully() const { return state_ && state_->status == TaskStatus::Succeeded; }
  bool IsFaulted() const { return state_ && state_->status == TaskStatus::Faulted; }
  bool IsCanceled() const { return state_ && state_->status == TaskStatus::Canceled; }
  // The failure of a faulted or cancelled task.
  std::exception_ptr Exception() const { return state_ ? state_->error : nullptr; }
  std::string ErrorMessage() const { return MessageOf(Exception()); }

  // The result of a finished task; rethrows its failure; InvalidOperationException while running.
  decltype(auto) Result() const {
    if (!IsCompleted()) throw InvalidOperationException("The task has not completed.");
    if (state_->status != TaskStatus::Succeeded) state_->Rethrow();
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
  }

  TaskAwaiter<T> operator co_await() const { return TaskAwaiter<T>(state_); }

  // Runs `fn` on the current device's loop once the task has finished (next frame at the latest).
  void OnCompleted(std::function<void()> fn) const {
    auto c = std::make_shared<ContinuationSlot>();
    c->callback = std::move(fn);
    c->queue = CurrentQueue();
    if (state_) state_->AddWaiter(c);
  }

  static Task FromException(std::exception_ptr e) {
    auto s = std::make_shared<TaskState<T>>();
    s->Fail(std::move(e));
    return Task(s);
  }
  static Task Canceled() {
    auto s = std::make_shared<TaskState<T>>();
    s->Cancel();
    return Task(s);
  }
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U v) {
    auto s = std::make_shared<TaskState<T>>();
    s->SetResult(std::move(v));
    return Task(s);
  }
  template <class U = T>
    requires std::is_void_v<U>
  static Task CompletedTask() {
    auto s = std::make_shared<TaskState<void>>();
    s->SetResult();
    return Task(s);
  }

  friend bool operator==(const Task& a, const Task& b) { return a.state_ == b.state_; }
  const std::shared_ptr<TaskState<T>>& state() const { return state_; }

 private:
  std::shared_ptr<TaskState<T>> state_;
};

template <class T>
Task<T> TaskPromiseBase<T>::get_return_object() {
  return Task<T>(state);
}

// The producing side of a task that is finished by hand (a callback, a timer, a network answer).
template <class T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource()
      : state_(std::make_shared<TaskState<T>>()), producer_(std::make_shared<TaskProducer>(state_)) {}

  Task<T> GetTask() const { return Task<T>(state_); }
  bool IsCompleted() const { return state_->status != TaskStatus::Running; }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool TrySetResult(U v) {
    return state_->SetResult(std::move(v));
  }
  template <class U = T>
    requires std::is_void_v<U>
  bool TrySetResult() {
    return state_->SetResult();
  }
  bool TrySetException(std::exception_ptr e) { return state_->Fail(std::move(e)); }
  template <class E>
  bool TrySetException(const E& e) {
    return state_->Fail(std::make_exception_ptr(e));
  }
  bool TrySetCanceled() { return state_->Cancel(); }

 private:
  std::shared_ptr<TaskState<T>> state_;
  std::shared_ptr<TaskProducer> producer_;
};

// Suspends until the device's loop next runs continuations (the next frame).
struct YieldAwaiter {
  ContinuationPtr slot;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    slot = MakeContinuation(h);
    Schedule(slot);
  }
  void await_resume() noexcept { slot.reset(); }
  YieldAwaiter() = default;
  YieldAwaiter(const YieldAwaiter&) = delete;
  ~YieldAwaiter() {
    if (slot) slot->active = false;
  }
};
inline YieldAwaiter Yield() { return {}; }

// A task that finishes after `seconds` of game time (or real time) on the current device.
Task<void> Delay(double seconds, bool realtime = false);

void LogUnhandled(const std::string& context, const std::exception_ptr& error);

// Runs a task without awaiting it; a failure is logged as unhandled, with `context`.
template <class T>
void Forget(const Task<T>& task, std::string context) {
  // Holding the state here is no cycle for long: finishing (or losing its producer) releases it.
  auto state = task.state();
  task.OnCompleted([state, context = std::move(context)] {
    if (state && state->status == TaskStatus::Faulted) LogUnhandled(context, state->error);
  });
}

}  // namespace hummbox::engine
