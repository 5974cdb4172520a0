// Reads arbitrary bytes back as the device's analytics.jsonl, then appends an event to it.
// Nothing may crash or throw, and the appended event must read back last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/FuzzDevice.h"
#include "platform/analytics/Analytics.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Device& device = fuzz::FuzzDevice();
  engine::DeviceScope scope(device);
  fuzz::PutFile(analytics::Analytics::kFileName, data, size);
  analytics::Analytics sink(device);
  (void)sink.ReadEvents();
  sink.LogEvent("fuzz_event", "placement", "fuzz");
  auto events = sink.ReadEvents();
  if (events.empty() || events.back().name != "fuzz_event") std::abort();
  return 0;
}
