/*
 * Drives coroutines frame by frame. Start runs a routine to its first wait; each wait records its
 * kind and deadline in the promise through SetWait, and Step later resumes the innermost child
 * once Ready agrees. A finishing child hands control straight to its parent within the same
 * resume. Each entry owns its root frame, and the running, stopped and done marks together delay
 * freeing until no code of that frame is on the stack.
 */
#include "platform/engine/Routine.h"

#include <algorithm>

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace hummbox::engine {

namespace {
// Absorbs the rounding of summed frame steps, so a 1 s wait at 1/60 s frames takes 60 frames.
constexpr double kTimeSlack = 1e-7;
}  // namespace

namespace detail {
// Turns a duration into an absolute deadline on the current device's time: 0.5 s set at 10 s ends
// at 10.5.
void SetWait(Routine::promise_type& p, Routine::WaitKind kind, double seconds) {
  const Time& t = Device::Current().time();
  p.wait = kind;
  p.setFrame = t.frameCount();
  if (kind == Routine::WaitKind::GameSeconds) p.until = t.time() + seconds;
  if (kind == Routine::WaitKind::RealSeconds) p.until = t.unscaledTime() + seconds;
}
bool CheckNow(const std::function<bool()>& c) { return c(); }
}  // namespace detail

RoutineRunner::~RoutineRunner() { DestroyAll(); }

RoutineId RoutineRunner::Start(Routine routine, Component* owner) {
  if (!routine.IsValid()) return 0;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = owner;
  e->root = routine.Release();
  // The entry lives on the heap, so this reference survives the list growing when the routine
  // starts others.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  Resume(ref, ref.root);
  // Id and outcome are copied before Settle, which may free the entry.
  RoutineId id = ref.id;
  bool ended = ref.done;
  if (!stepping_) Settle(ref);
  return ended ? 0 : id;
}

bool RoutineRunner::Ready(const Routine::promise_type& p, Phase phase) const {
  using K = Routine::WaitKind;
  // A wait set in frame 12's main phase can end at the close of frame 12; the other kinds need
  // frame 13 or later.
  if (p.wait == K::EndOfFrame) return phase == Phase::EndOfFrame && time_.frameCount() >= p.setFrame;
  if (phase != Phase::Main || time_.frameCount() <= p.setFrame) return false;
  switch (p.wait) {
    case K::None:
    case K::NextFrame: return true;
    case K::GameSeconds: return time_.time() + kTimeSlack >= p.until;
    case K::RealSeconds: return time_.unscaledTime() + kTimeSlack >= p.until;
    case K::Until: return p.condition && p.condition();
    default: return false;
  }
}

void RoutineRunner::Resume(Entry& e, Routine::Handle h) {
  ++e.running;
  h.resume();
  --e.running;
  if (e.root.done()) {
    // A child's error is rethrown in its parent, so only one that nobody caught reaches the root
    // and is logged.
    if (e.root.promise().error) log_.Exception(e.root.promise().error);
    e.done = true;
  }
}

// Frees a finished or stopped routine once nothing of it is running.
void RoutineRunner::Settle(Entry& e) {
  // Destroying a coroutine that is not suspended is undefined, so a routine that stops itself is
  // only marked until control has left it.
  if (e.running > 0) return;
  if ((e.done || e.stopped) && e.root) {
    auto root = e.root;
    // Cleared before destroy, so a destructor in the frame that calls Stop finds nothing to
    // destroy twice.
    e.root = {};
    e.done = true;
    root.destroy();
  }
  if (!stepping_) std::erase_if(entries_, [](const auto& p) { return p->done && !p->root && p->running == 0; });
}

void RoutineRunner::Step(Phase phase) {
  stepping_ = true;
  // The count is fixed up front, so routines started during this step wait for a later one.
  std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.done || e.stopped || !e.root) continue;
    Routine::Handle leaf = e.root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    // A condition runs inside the routine's frame and may end that very routine: counted as
    // running, the frame stays until the check is over. One that throws ends its routine.
    bool ready = false;
    ++e.running;
    try {
      ready = Ready(leaf.promise(), phase);
    } catch (...) {
      log_.Exception(std::current_exception());
      e.done = true;
    }
    --e.running;
    if (!ready || e.stopped || e.done) continue;
    try {
      Resume(e, leaf);
    } catch (...) {
      log_.Exception(std::current_exception());
      e.done = true;
    }
  }
  // Settle while still stepping, so that none of them erases entries under this loop.
  for (auto& e : entries_) Settle(*e);
  stepping_ = false;
  std::erase_if(entries_, [](const auto& p) { return p->done && !p->root && p->running == 0; });
}

RoutineRunner::Entry* RoutineRunner::Find(RoutineId id) const {
  for (auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

void RoutineRunner::Stop(RoutineId id) {
  if (Entry* e = Find(id)) {
    e->stopped = true;
    Settle(*e);
  }
}

void RoutineRunner::StopAll(const Component* owner) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.owner == owner && !e.done) {
      e.stopped = true;
      // A running entry is only marked here; Settle frees it once its resume returns.
      if (e.running == 0 && e.root) {
        auto root = e.root;
        e.root = {};
        e.done = true;
        root.destroy();
      }
    }
  }
  if (!stepping_) std::erase_if(entries_, [](const auto& p) { return p->done && !p->root && p->running == 0; });
}

bool RoutineRunner::IsRunning(RoutineId id) const {
  Entry* e = Find(id);
  return e && !e->done && !e->stopped;
}

std::size_t RoutineRunner::Count() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->done && !e->stopped; }));
}

void RoutineRunner::DestroyAll() {
  for (auto& e : entries_) {
    if (e->root && e->running == 0) {
      auto root = e->root;
      e->root = {};
      root.destroy();
    }
    e->done = true;
  }
  // During a step the entries must outlive this call, as Step still refers to them and removes
  // them itself.
  if (!stepping_) entries_.clear();
}

}  // namespace hummbox::engine
