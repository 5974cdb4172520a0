// ImitorSoundUpdater: keeps the game's reference sounds in step with the sound pack of an HTTPS
// web folder ("version.txt", "manifest.json" and the audio files it lists). A run asks the folder
// for its version; when the cache ("ImitorSounds" in the data folder) holds it, the pack loads
// from there, otherwise every listed file is streamed into "staging", decoded, and "staging" is
// swapped in as "current". The clips go to the sound library by category; the installed version
// is part of the room build tag. The start-up chain awaits its one shared run. It sits on an
// object of the start scene and is kept across scene loads.
//
// Where the folder is: `hostedFolderUrl`, or the "sounds" section of the device's service
// settings ("hostedFolderUrl", and "caFile" for a folder whose certificate the system does not
// know). With no folder set at all the built-in sounds stand and a run asks nothing.
//
// A manifest is refused before anything is downloaded when a path could leave the cache, when
// two paths would collide as file and folder (or with the cache's own files), or when a name is
// not a plain audio file; downloads are capped in size and a cut-short one fails. A failed run
// leaves the cache and the sound library as they were; the next run recovers.
//
// Needs: platform/engine (Component, SingleFlight, Task, Log, Text), platform/http (HttpClient,
// Url), platform/audio (AudioDecoder, AudioClip), platform/settings, services (sound library),
// nlohmann-json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Component.h"
#include "platform/engine/SingleFlight.h"
#include "platform/engine/Task.h"
#include "platform/http/HttpClient.h"
#include "services/ImitorSoundCategory.h"

namespace hummbox::services {

class ImitorSoundUpdater : public engine::Component {
 public:
  struct Entry {
    std::optional<std::string> category;
    std::optional<std::string> file;
  };
  struct Manifest {
    std::optional<std::string> version;
    std::optional<std::vector<std::optional<Entry>>> sounds;
  };

  // The cache's own files beside the pack's (and the web folder's).
  static constexpr const char* kManifestFile = "manifest.json";
  static constexpr const char* kVersionFile = "version.txt";

  ~ImitorSoundUpdater() override;

  // Address of the web folder; empty: the device's "sounds" setting.
  std::string hostedFolderUrl;
  // PEM certificate(s) trusted for the folder; empty: the device's setting, then the system's.
  std::string trustedCertificateFile;
  ImitorSoundCategory* soundLibrary = nullptr;
  std::int32_t requestTimeoutSeconds = 60;
  // The largest audio file taken (and the text files' cap, version.txt and manifest.json).
  std::int64_t maxFileBytes = std::int64_t{32} << 20;
  std::int64_t maxTextBytes = std::int64_t{1} << 20;

  // The shared run: a running or successful run is returned as it is; a failed or cancelled one
  // is replaced.
  engine::Task<void> InitializeAsync();
  // True once a run has put its sounds in place; false again from the start of every run.
  bool IsReady() const { return ready_; }
  // The installed pack's version; none until a pack is installed.
  const std::optional<std::string>& LoadedVersion() const { return loadedVersion_; }
  // Progress of the current run; none before the first.
  const std::optional<std::string>& Status() const { return status_; }

  // The manifest read from JSON text: members by name, of another type read as missing; a text
  // that is not JSON fails with InvalidDataException and the reader's message; a JSON value that
  // is not an object gives none.
  static std::optional<Manifest> ReadManifest(const std::string& text);
  // InvalidDataException with the reason when the manifest cannot be used with `version`.
  static void Validate(const std::optional<Manifest>& manifest, const std::string& version);
  // By extension; InvalidDataException for anything but .mp3, .wav, .ogg.
  static audio::AudioType AudioFormat(const std::string& file);
  // The category a manifest names (case-sensitive, never none).
  static std::optional<SoundCategory> CategoryOf(const std::string& name);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> InitializeCoreAsync();
  engine::Task<void> UpdateAsync(std::filesystem::path current, std::filesystem::path staging,
                                 std::filesystem::path previous);
  engine::Task<std::shared_ptr<SoundCategoryList>> LoadAsync(std::filesystem::path folder, Manifest manifest);
  engine::Task<http::HttpResponse> SendAsync(http::HttpRequest request);
  engine::Task<std::string> GetTextAsync(std::string relative);
  std::filesystem::path Root() const;
  std::string Url(const std::string& relative) const;
  void ResolveFolder();
  void Install(std::shared_ptr<SoundCategoryList> loaded, const std::string& version, const char* status);
  void ClearClips();
  // Progress is logged too, since no screen shows it.
  void SetStatus(std::string status);

  engine::SingleFlight<void> initialization_{true};
  std::unique_ptr<http::HttpClient> http_;
  bool ready_ = false;
  std::optional<std::string> loadedVersion_;
  std::optional<std::string> status_;
  std::vector<engine::Handle<audio::AudioClip>> ownedClips_;
};

}  // namespace hummbox::services
