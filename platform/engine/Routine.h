// Routine: a C++20 coroutine owned by a component that waits across frames.
//
//   Routine Blink() {
//     co_await WaitForSeconds(0.5);      // game time: stops while the time scale is 0
//     co_await WaitForSecondsRealtime(1);
//     co_await WaitUntil([&] { return ready; });
//     co_await WaitForNextFrame();
//     co_await WaitForEndOfFrame();
//     co_await OtherRoutine();           // runs it to its end; stopping this stops it too
//     co_await someTask;                 // polls the task once per frame, then yields its result
//   }
//   auto id = StartCoroutine(Blink());   // the first step runs at once
//
// Every wait resumes at the earliest in the next frame, except WaitUntil/WaitWhile, which check
// their condition at once and then once per frame. A routine ends when it returns, when it is
// stopped, when its component is destroyed or its object deactivated. An exception that leaves
// a routine is logged and ends it (and the routines that were running it).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Task.h"

namespace hummbox::engine {

class Component;
class Time;
class Log;

using RoutineId = std::uint64_t;

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

class Routine {
 public:
  enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, Child };
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::int64_t setFrame = 0;
    std::function<bool()> condition;
    Handle parent{};
    Handle child{};
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        auto& p = h.promise();
        if (p.parent) {
          p.parent.promise().child = {};
          return p.parent;  // the routine that ran this one goes on at once
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    template <class A>
      requires(!IsTask<std::remove_cvref_t<A>>::value)
    A&& await_transform(A&& a) {
      return std::forward<A>(a);
    }
    struct ChildAwaiter;
    ChildAwaiter await_transform(Routine&& r);
    template <class T>
    struct TaskPoll;
    template <class T>
    TaskPoll<T> await_transform(const Task<T>& t);
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool IsValid() const { return static_cast<bool>(h_); }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  Handle handle() const { return h_; }

 private:
  Handle h_;
};

// Waits of a routine. Each reads the current device's frame times.
namespace detail {
void SetWait(Routine::promise_type& p, Routine::WaitKind kind, double until);
bool CheckNow(const std::function<bool()>& c);
}  // namespace detail

struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::SetWait(h.promise(), Routine::WaitKind::NextFrame, 0); }
  void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::SetWait(h.promise(), Routine::WaitKind::EndOfFrame, 0); }
  void await_resume() const noexcept {}
};

struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::SetWait(h.promise(), Routine::WaitKind::GameSeconds, seconds); }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::SetWait(h.promise(), Routine::WaitKind::RealSeconds, seconds); }
  void await_resume() const noexcept {}
};

// A condition of WaitUntil/WaitWhile. GCC 12 destroys a lambda written inside a co_await twice
// when a capture has a destructor (a Task, a string, a shared_ptr), so such a lambda is refused
// there: name it first and pass it by name. A lambda written in place captures only pointers,
// references and numbers.
//   auto done = [task] { return task.IsCompleted(); };
//   co_await WaitUntil(done);
template <class F>
concept WaitCondition = std::is_invocable_r_v<bool, F&> &&
                        (std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>);

struct WaitUntil {
  std::function<bool()> condition;
  template <class F>
    requires WaitCondition<F>
  explicit WaitUntil(F&& c) : condition(std::forward<F>(c)) {}
  bool await_ready() const { return detail::CheckNow(condition); }
  void await_suspend(Routine::Handle h) {
    h.promise().condition = condition;
    detail::SetWait(h.promise(), Routine::WaitKind::Until, 0);
  }
  void await_resume() const noexcept {}

 protected:
  struct Negated {};
  WaitUntil(Negated, std::function<bool()> c) : condition([c = std::move(c)] { return !c(); }) {}
};

struct WaitWhile : WaitUntil {
  template <class F>
    requires WaitCondition<F>
  explicit WaitWhile(F&& c) : WaitUntil(Negated{}, std::function<bool()>(std::forward<F>(c))) {}
};

struct Routine::promise_type::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.IsValid(); }
  std::coroutine_handle<> await_suspend(Handle parent) {
    auto h = child.handle();
    h.promise().parent = parent;
    parent.promise().child = h;
    parent.promise().wait = WaitKind::Child;
    return h;  // the child's first step runs now
  }
  void await_resume() {
    if (child.IsValid() && child.handle().promise().error) std::rethrow_exception(child.handle().promise().error);
  }
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& r) {
  return ChildAwaiter{std::move(r)};
}

template <class T>
struct Routine::promise_type::TaskPoll {
  Task<T> task;
  bool await_ready() const { return !task.IsValid() || task.IsCompleted(); }
  void await_suspend(Handle h) {
    auto t = task;
    h.promise().condition = [t] { return t.IsCompleted(); };
    detail::SetWait(h.promise(), WaitKind::Until, 0);
  }
  decltype(auto) await_resume() {
    if (!task.IsValid()) throw InvalidOperationException("Awaited an empty task.");
    if constexpr (std::is_void_v<T>)
      task.Result();
    else
      return T(task.Result());
  }
};

template <class T>
Routine::promise_type::TaskPoll<T> Routine::promise_type::await_transform(const Task<T>& t) {
  return TaskPoll<T>{t};
}

// A device's running routines, stepped once per frame after the per-frame updates and once more
// at the end of the frame (for WaitForEndOfFrame).
class RoutineRunner {
 public:
  enum class Phase { Main, EndOfFrame };
  RoutineRunner(const Time& time, Log& log) : time_(time), log_(log) {}
  ~RoutineRunner();

  // Runs the first step at once. Returns 0 when the routine ended in that step.
  RoutineId Start(Routine routine, Component* owner);
  void Stop(RoutineId id);
  void StopAll(const Component* owner);
  bool IsRunning(RoutineId id) const;
  void Step(Phase phase);
  void DestroyAll();
  std::size_t Count() const;

 private:
  struct Entry {
    RoutineId id;
    const Component* owner;
    Routine::Handle root;
    int running = 0;
    bool stopped = false;
    bool done = false;
  };
  bool Ready(const Routine::promise_type& p, Phase phase) const;
  void Resume(Entry& e, Routine::Handle h);
  void Settle(Entry& e);
  Entry* Find(RoutineId id) const;

  const Time& time_;
  Log& log_;
  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineId nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace hummbox::engine
