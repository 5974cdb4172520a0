// FuzzDevice: one device for a whole fuzzing run (in its own temporary data folder, quiet log)
// and a way to put an input where a service reads its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/engine/Device.h"

namespace hummbox::fuzz {

inline engine::Device& FuzzDevice() {
  static engine::Device& device = []() -> engine::Device& {
    engine::DeviceConfig config;
    config.name = "fuzz";
    // Never destroyed: libFuzzer ends the process from inside a run.
    auto* d = new engine::Device(config);
    d->log().SetCaptureLimit(0);  // a long run would keep every warning otherwise
    return *d;
  }();
  return device;
}

// Writes the input as the file `name` in the device's data folder.
inline void PutFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream(FuzzDevice().app().persistentDataPath() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace hummbox::fuzz
