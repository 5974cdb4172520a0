// Reads arbitrary bytes as the device's permissions.json, asks about the permissions and
// remembers a new answer (which writes the file back). Nothing may crash or throw.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzDevice.h"
#include "platform/permission/Permissions.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Device& device = fuzz::FuzzDevice();
  engine::DeviceScope scope(device);
  fuzz::PutFile(permission::Permissions::kFileName, data, size);
  permission::Permissions permissions(device);
  (void)permissions.StatusOf(permission::kRecordAudio);
  (void)permissions.IsGranted("android.permission.CAMERA");
  permissions.SetStatus("android.permission.CAMERA", permission::Status::Denied);
  return 0;
}
