/*
 * Loads the sounds and skins that a device's screens use, once per device when reached through Of.
 * The constructor decodes the category sounds, the cue and the music, then fills the skin
 * catalogue; a sound that fails adds a line to errors_ and loading goes on. Decoded samples are
 * shared across the process, while each device gets clips of its own, which owned_ lists for the
 * destructor.
 */
#include "scenes/GameAssets.h"

#include "platform/engine/FileUtil.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioDecoder.h"
#include "scenes/SkinCatalog.h"

namespace hummbox::scenes {

namespace {

// Decoded files, shared by every device of the process; decoded once.
const audio::DecodedAudio* Decoded(const std::filesystem::path& file, std::string& error) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<audio::DecodedAudio>> cache;
  // The lock is held through the decoding, so a second thread asking for the same file waits
  // instead of decoding it again.
  std::lock_guard lock(mutex);
  auto it = cache.find(file);
  if (it == cache.end()) {
    auto decoded = std::make_unique<audio::DecodedAudio>();
    // A failure is cached as a null entry, so a bad file is tried once. Later calls get a general
    // message, since the decoder's own text is not kept.
    if (!audio::AudioDecoder::Decode(file, audio::AudioType::OGGVORBIS, *decoded, &error)) decoded.reset();
    it = cache.emplace(file, std::move(decoded)).first;
    if (!it->second && error.empty()) error = "could not be decoded";
  } else if (!it->second) {
    error = "could not be decoded";
  }
  // Entries are never erased, so the pointer stays valid after the lock is released.
  return it->second.get();
}

audio::AudioClip* MakeClip(const std::filesystem::path& file, std::string& error) {
  const audio::DecodedAudio* decoded = Decoded(file, error);
  if (!decoded) return nullptr;
  auto* clip = audio::AudioClip::Create(file.stem().string(), decoded->frames(), decoded->channels, decoded->frequency);
  if (clip && !clip->SetData(decoded->samples, 0)) {
    audio::AudioClip::Destroy(clip);
    clip = nullptr;
  }
  if (!clip) error = "could not be made into a clip";
  return clip;
}

std::shared_ptr<const anim::AnimatorController> FigureController() {
  auto controller = std::make_shared<anim::AnimatorController>();
  controller->name = "Character";
  controller->states = {{"Happy Idle", anim::Motion::Idle, 1.6f}, {"Singing", anim::Motion::Sing, 0.35f}};
  return controller;
}

}  // namespace

GameAssets::GameAssets(engine::Device& device) {
  // AudioClip::Create is given no device, so this one is made current while the clips are built.
  engine::DeviceScope scope(device);
  LoadSounds(device);
  BuildSkins();
  for (const auto& error : errors_) device.log().Error("[GameAssets] " + error);
}

GameAssets::~GameAssets() {
  // A handle reads as none once the device's clip store has gone, whatever the order.
  for (auto& clip : owned_) audio::AudioClip::Destroy(clip.Get());
}

GameAssets& GameAssets::Of(engine::Device& device) {
  if (auto* assets = device.FindService<GameAssets>()) return *assets;
  return device.AddService<GameAssets>(device);
}

void GameAssets::LoadSounds(engine::Device&) {
  std::filesystem::path root = engine::AssetsFolder();
  // Walks the enumerators by number, so a category is loaded only if its value lies from animals
  // to beatbox. A category without a folder is skipped without an error.
  for (int c = static_cast<int>(services::SoundCategory::animals);
       c <= static_cast<int>(services::SoundCategory::beatbox); ++c) {
    auto category = static_cast<services::SoundCategory>(c);
    std::filesystem::path folder = root / "sounds" / services::ToString(category);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".ogg") files.push_back(entry.path());
    // directory_iterator promises no order; sorting keeps the clip order the same on every run.
    std::sort(files.begin(), files.end());
    auto clips = std::make_shared<services::SoundClipList>();
    for (const auto& file : files) {
      std::string error;
      audio::AudioClip* clip = MakeClip(file, error);
      if (!clip) {
        errors_.push_back(file.filename().string() + ": " + error);
        continue;
      }
      // Two handles to one clip: owned_ for destroying it, the list for using it.
      owned_.emplace_back(clip);
      clips->emplace_back(clip);
    }
    if (!clips->empty()) soundLibrary_.soundCategoryDataList.emplace_back(category, clips);
  }
  if (soundLibrary_.soundCategoryDataList.empty()) errors_.push_back("no built-in sounds under " + root.string());

  auto load = [&](const std::filesystem::path& file, engine::Handle<audio::AudioClip>& into) {
    std::string error;
    if (auto* clip = MakeClip(file, error)) {
      owned_.emplace_back(clip);
      into = clip;
    } else {
      errors_.push_back(file.filename().string() + ": " + error);
    }
  };
  load(root / "cues" / "prepare_to_record.ogg", cue_);
  load(root / "music" / "menu_loop.ogg", music_);
}

void GameAssets::BuildSkins() {
  FillSkinCatalog(skins_, FigureController());
  // Get returns null for an empty catalogue, which leaves defaultSkin_ as it was.
  if (const profile::SkinDefinition* first = skins_.Get(0)) defaultSkin_ = first->characterPrefab;
}

}  // namespace hummbox::scenes
