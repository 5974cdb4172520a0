// Formats with an arbitrary pattern (as a settings file may give one) over every kind of
// argument. A malformed pattern may only throw std::invalid_argument; nothing may crash or
// allocate without bound.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "platform/engine/Text.h"

using namespace hummbox::engine::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  try {
    (void)Format(pattern, std::numeric_limits<std::int64_t>::min(), 1e308, -0.5f, "text", true,
                 std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<double>::quiet_NaN());
  } catch (const std::invalid_argument&) {
  }
  (void)Trim(pattern);
  (void)ToUtf8(ToUtf16(pattern));
  return 0;
}
