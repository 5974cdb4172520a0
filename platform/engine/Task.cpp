/*
 * Settles task states and carries their waiting continuations through a device's queue. Finishing
 * a state passes each waiter to Schedule, which posts it, and RunPending later resumes or calls
 * it. These steps share the slot's active flag: it is cleared before the slot is used, so a handle
 * is not resumed or destroyed twice.
 */
#include "platform/engine/Task.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"

namespace hummbox::engine {

void ContinuationQueue::RunPending(Log& log) {
  std::deque<ContinuationPtr> batch;
  // What runs below may post to items_, and growing a deque invalidates its iterators, so the loop
  // walks a separate batch.
  batch.swap(items_);
  for (auto& c : batch) {
    if (!c->active) continue;
    c->active = false;
    if (c->handle) {
      if (c->ownerBound && c->owner.expired())
        c->handle.destroy();  // its component is gone: the coroutine ends here, cancelled
      else
        c->handle.resume();
    } else if (c->callback) {
      try {
        c->callback();
      } catch (...) {
        log.Exception(std::current_exception());
      }
    }
  }
}

void ContinuationQueue::DestroyAll() {
  // Destroying a coroutine cancels its task, which can post that task's waiters here, so the loop
  // pops until nothing is left.
  while (!items_.empty()) {
    auto c = std::move(items_.front());
    items_.pop_front();
    if (!c->active) continue;
    c->active = false;
    if (c->handle) c->handle.destroy();
  }
}

void Schedule(const ContinuationPtr& c) {
  if (!c->active) return;
  if (auto q = c->queue.lock()) {
    q->Post(c);
    return;
  }
  // The device that would have run it is gone.
  c->active = false;
  if (c->handle) c->handle.destroy();
}

std::shared_ptr<ContinuationQueue> CurrentQueue() {
  Device* d = Device::CurrentOrNull();
  if (!d) {
    std::fprintf(stderr, "fatal: a task was awaited with no current device\n");
    std::abort();
  }
  return d->continuationQueue();
}

bool TaskStateBase::Fail(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const OperationCanceledException&) {
    return Finish(TaskStatus::Canceled, e);
  } catch (...) {
    return Finish(TaskStatus::Faulted, e);
  }
}

bool TaskStateBase::Cancel() {
  return Finish(TaskStatus::Canceled, std::make_exception_ptr(OperationCanceledException("A task was canceled.")));
}

void TaskStateBase::Rethrow() const {
  if (error) std::rethrow_exception(error);
  throw InvalidOperationException("The task has not completed.");
}

Task<void> Delay(double seconds, bool realtime) {
  TaskCompletionSource<void> tcs;
  // The callback's copy of the source keeps the task able to finish; if it is dropped without
  // running, the task ends cancelled.
  Device::Current().After(seconds, realtime, [tcs]() mutable { tcs.TrySetResult(); });
  return tcs.GetTask();
}

void LogUnhandled(const std::string& context, const std::exception_ptr& error) {
  LogError("Unhandled exception in " + context + ": " + DescribeException(error));
}

}  // namespace hummbox::engine
