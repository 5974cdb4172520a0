// Reads arbitrary bytes as a device's preferences file, then saves and reads it again: nothing
// may crash, and what was readable must read back the same after the save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/FuzzDevice.h"
#include "platform/engine/Preferences.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Device& device = fuzz::FuzzDevice();
  fuzz::PutFile("preferences.json", data, size);
  engine::Preferences prefs(device.app().persistentDataPath() / "preferences.json", device.log());
  const int music = prefs.GetInt("Settings_Music", -12345);
  const std::string name = prefs.GetString("name", "-");
  if (!prefs.Save()) return 0;
  prefs.Reload();
  if (prefs.GetInt("Settings_Music", -12345) != music || prefs.GetString("name", "-") != name) std::abort();
  return 0;
}
