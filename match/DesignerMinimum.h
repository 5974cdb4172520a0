// DesignerMinimum: how the match managers hold the values a designer sets to their minimums (a
// round count of at least 1, durations of at least 0, ...) when their scene is built. A value
// below its minimum, or not a number, is a configuration error: one warning names the field and
// the value, and the minimum is used instead, so the match still runs. A value with a range is
// held to it the same way (the nearer bound; the lower one for a value that is not a number).
//
// Needs: platform/engine (Log, Text).
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

class DesignerMinimum {
 public:
  template <class T>
  static void Enforce(engine::Log& log, std::string_view tag, std::string_view field, T& value, T minimum) {
    if (value >= minimum) return;  // false for NaN as well
    log.Warning(std::string(tag) +
                engine::text::Format("{0} is {1}, below its minimum {2}; using {2}.", field, value, minimum));
    value = minimum;
  }
  template <class T>
  static void EnforceRange(engine::Log& log, std::string_view tag, std::string_view field, T& value, T minimum,
                           T maximum) {
    if (value >= minimum && value <= maximum) return;  // false for NaN as well
    const T bound = value > maximum ? maximum : minimum;
    log.Warning(std::string(tag) + engine::text::Format("{0} is {1}, outside its range {2} to {3}; using {4}.", field,
                                                        value, minimum, maximum, bound));
    value = bound;
  }
};

}  // namespace hummbox::match
