#include "shell/ImitorSoundUpdater.h"

#include "platform/engine/Device.h"

namespace hummbox::shell {

void ImitorSoundUpdater::Awake() {
  device().DontDestroyOnLoad(&gameObject());
}

engine::Task<void> ImitorSoundUpdater::InitializeAsync() {
  return initialization_.Run([this] { return InitializeCoreAsync(); });
}

engine::Task<void> ImitorSoundUpdater::InitializeCoreAsync() {
  ready_ = false;
  // Answers on the loop, as a run that asks the web folder would.
  co_await engine::Yield();
  ready_ = true;
}

}  // namespace hummbox::shell
