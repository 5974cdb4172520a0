// GameAssets: the designer assets of one device that outlive its scenes — the sound library
// (built-in categories decoded from assets/sounds/<category>/*.ogg, in category order, files in
// name order), the recording cue (assets/cues/prepare_to_record.ogg), the menu's music loop
// (assets/music/menu_loop.ogg), the skin database with the
// four built-in skins and their 2D character figures. The sound-pack updater fills the same
// library's runtime list later, so every scene load sees one instance.
//
// Decoded samples are shared by every device of the process (they are read-only asset data);
// each device makes its own clips from them.
//
// Needs: platform/engine, platform/audio (decoder, clips), platform/anim (figures, animator),
// match (sound library), profile (skin database).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Device.h"
#include "profile/SkinDatabase.h"
#include "services/ImitorSoundCategory.h"

namespace hummbox::scenes {

class GameAssets final : public engine::Service {
 public:
  explicit GameAssets(engine::Device& device);
  ~GameAssets() override;

  // The device's assets, loaded on first use.
  static GameAssets& Of(engine::Device& device);

  services::ImitorSoundCategory& soundLibrary() { return soundLibrary_; }
  audio::AudioClip* prepareToRecordClip() const { return cue_.Get(); }
  audio::AudioClip* musicClip() const { return music_.Get(); }
  profile::SkinDatabase& skins() { return skins_; }
  // The figure every skin without a record of its own wears.
  const profile::CharacterTemplate& defaultSkin() const { return defaultSkin_; }
  // What went wrong while loading (missing folder, undecodable file), one line each.
  const std::vector<std::string>& loadErrors() const { return errors_; }

 private:
  void LoadSounds(engine::Device& device);
  void BuildSkins();

  services::ImitorSoundCategory soundLibrary_;
  profile::SkinDatabase skins_;
  profile::CharacterTemplate defaultSkin_;
  engine::Handle<audio::AudioClip> cue_;
  engine::Handle<audio::AudioClip> music_;
  std::vector<engine::Handle<audio::AudioClip>> owned_;
  std::vector<std::string> errors_;
};

}  // namespace hummbox::scenes
