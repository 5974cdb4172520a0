// FailureOf<E>(task): the message of a failed task when it failed with kind E, or a note naming
// the kind it failed with instead, so a test compares kind and message in one check.
#pragma once

#include <string>

#include "platform/engine/Task.h"

namespace hummbox::testing {

template <class E, class T>
std::string FailureOf(const engine::Task<T>& task) {
  if (!task.Exception()) return "(no failure)";
  try {
    std::rethrow_exception(task.Exception());
  } catch (const E& e) {
    return e.what();
  } catch (...) {
    return "(another kind: " + task.ErrorMessage() + ")";
  }
}

}  // namespace hummbox::testing
