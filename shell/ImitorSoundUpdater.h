// ImitorSoundUpdater: keeps the game's reference sounds in step with the sound pack of a web
// folder; the start-up chain awaits its one shared run. It sits on an object of the start scene
// and is kept across scene loads.
//
// Partial: only what the start-up chain needs stands. A run finds the built-in sounds the game
// scene already carries and reports ready; there is no web folder, cache, download or decoding
// yet, so LoadedVersion stays none. The sound-pack issue fills in this same file.
//
// Needs: platform/engine (Component, SingleFlight, Task).
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/SingleFlight.h"
#include "platform/engine/Task.h"

namespace hummbox::shell {

class ImitorSoundUpdater : public engine::Component {
 public:
  // The shared run: a running or successful run is returned as it is; a failed or cancelled one
  // is replaced.
  engine::Task<void> InitializeAsync();
  // True once a run has put its sounds in place; false again from the start of every run.
  bool IsReady() const { return ready_; }
  // The installed pack's version; none until a pack is installed.
  const std::optional<std::string>& LoadedVersion() const { return loadedVersion_; }

 protected:
  void Awake() override;

 private:
  engine::Task<void> InitializeCoreAsync();

  engine::SingleFlight<void> initialization_{true};
  bool ready_ = false;
  std::optional<std::string> loadedVersion_;
};

}  // namespace hummbox::shell
