// MusicSilencer: holds the audio service's music while its object stands (the "Game" scene's:
// the microphone would pick the music up, and players listen to each other's takes), and lets it
// go on where it stopped when the object goes. The Music setting's mixer level is left alone, so
// the setting still decides whether the music is heard once it goes on again.
//
// Needs: platform/engine (Component), shell (AudioManager).
#pragma once

#include "platform/engine/Component.h"

namespace hummbox::shell {

class MusicSilencer : public engine::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace hummbox::shell
