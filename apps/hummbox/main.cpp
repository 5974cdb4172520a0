// hummbox: the game. init -> loop -> shutdown.
//
//   hummbox [--frames N]   run N frames and exit (0: until the window closes or the app quits)
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Party.h"

using namespace hummbox;

int main(int argc, char** argv) {
  long frames = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: hummbox [--frames N]\n");
      return 2;
    }
  }

  engine::Device device(engine::DeviceConfig::ForUser("player1"));
  device.app().SetTargetFrameRate(60);
  device.scenes().Register("Start", [](engine::Device& d) { d.CreateObject("StartScreen"); });
  device.scenes().LoadScene("Start");
  device.log().Info("[Hummbox] Started; data folder " + device.app().persistentDataPath().string());

  long ran = 0;
  engine::RunRealtime({&device}, [&] { return frames <= 0 || ran++ < frames; });
  device.log().Info("[Hummbox] Stopped after " + std::to_string(device.time().frameCount()) + " frames.");
  return 0;
}
