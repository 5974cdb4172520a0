// Reads arbitrary bytes as the device's services.json and as the store's update file, through
// every reader of their sections: the ads settings, the store's links (a formatted pattern) and
// its update answer. Nothing may crash or throw.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzDevice.h"
#include "platform/ads/AdsSdk.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/store/Store.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Device& device = fuzz::FuzzDevice();
  engine::DeviceScope scope(device);
  fuzz::PutFile(settings::ServiceSettings::kFileName, data, size);
  fuzz::PutFile(store::Store::kUpdateFileName, data, size);
  auto& services = settings::ServiceSettings::Of(device);
  for (const char* name : {"ads", "store", "analytics"}) (void)services.Section(name);
  (void)ads::AdsSettings::ForDevice(device);
  store::Store store(device);
  (void)store.AppDetailsLink();
  (void)store.AppDetailsWebUrl();
  (void)store.RequestUpdateInfo();
  return 0;
}
