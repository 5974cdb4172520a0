/*
 * Brings the hosted sound pack into the library, from the disk cache when its version matches,
 * else by download. InitializeAsync is the way in; InitializeCoreAsync prepares the cache and
 * cleans up after a failure, and UpdateAsync checks, downloads, decodes and swaps. `staging` is
 * filled and synced, then renamed to `current`, while `previous` holds the old pack during the
 * swap. Decoded clips belong to ownedClips_; the library's list only refers to them.
 */
#include "services/ImitorSoundUpdater.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/http/Url.h"
#include "platform/settings/ServiceSettings.h"

namespace hummbox::services {
namespace fs = std::filesystem;
namespace {

std::string RandomHex128() {
  static thread_local std::random_device device;
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (int word = 0; word < 4; ++word) {
    std::uint32_t v = device();
    // Takes the lowest four bits first, eight digits a word: 0x1234abcd is written as dcba4321.
    for (int i = 0; i < 8; ++i, v >>= 4) out += kHex[v & 15];
  }
  return out;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  // Inserting a buffer that yields no characters sets the fail bit, so an empty file throws here
  // too.
  if (!in || !(text << in.rdbuf())) throw engine::IOException("Cannot read " + file.filename().string() + ".");
  return text.str();
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so a failed last write shows in the state tested next.
  out.close();
  if (!out) throw engine::IOException("Cannot write " + file.filename().string() + ".");
}

// `relative` inside `folder`, never outside it whatever the text holds.
fs::path Inside(const fs::path& folder, const std::string& relative) {
  // Works on the path text, so the target need not exist yet. With folder /c/staging,
  // `a/../../x.ogg` joins to /c/x.ogg, which is ../x.ogg seen from the folder, and throws. An
  // absolute /x.ogg replaces the folder in the join and fails the same test.
  fs::path joined = (folder / fs::path(relative)).lexically_normal();
  auto rel = joined.lexically_relative(folder.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") throw engine::InvalidDataException("Invalid file path.");
  return joined;
}

// Syncing a file does not cover its name in the parent folder, so folders are synced as well.
void SyncPath(const fs::path& path, bool folder) {
  int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw engine::IOException("Cannot sync the sound cache.");
}

// Every file and folder of `root` on disk before a rename makes it the pack in use.
void SyncTree(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    SyncPath(entry.path(), entry.is_directory() && !entry.is_symlink());
  SyncPath(root, true);
}

void RemoveAll(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) throw engine::IOException("Cannot remove " + path.filename().string() + ": " + ec.message());
}

// The rename fails when `to` is a folder with content, so callers first make sure that the target
// is gone.
void Move(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec)
    throw engine::IOException("Cannot move " + from.filename().string() + " to " + to.filename().string() + ": " +
                              ec.message());
}

}  // namespace

ImitorSoundUpdater::~ImitorSoundUpdater() = default;

void ImitorSoundUpdater::Awake() {
  device().DontDestroyOnLoad(&gameObject());
}

void ImitorSoundUpdater::Start() {
  // The chain awaits the same run and shows its failure; here it is only logged.
  engine::Forget(InitializeAsync(), "ImitorSoundUpdater.Start");
}

void ImitorSoundUpdater::OnDestroy() {
  ClearClips();
}

engine::Task<void> ImitorSoundUpdater::InitializeAsync() {
  return initialization_.Run([this] { return InitializeCoreAsync(); });
}

fs::path ImitorSoundUpdater::Root() const {
  return device().app().persistentDataPath() / "ImitorSounds";
}

void ImitorSoundUpdater::ResolveFolder() {
  auto section = settings::ServiceSettings::Of(device()).Section("sounds");
  // A value already set on the component wins; the settings fill only an empty one.
  if (hostedFolderUrl.empty()) hostedFolderUrl = settings::ReadString(section, "hostedFolderUrl");
  if (trustedCertificateFile.empty()) trustedCertificateFile = settings::ReadString(section, "caFile");
}

std::string ImitorSoundUpdater::Url(const std::string& relative) const {
  std::string base = hostedFolderUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Resolving drops what follows the base's last slash, so the base must end in one: /pack/ with
  // a/b.ogg gives /pack/a/b.ogg, while /pack would give /a/b.ogg.
  base += '/';
  http::Url folder, file;
  std::string error;
  if (!http::Url::Parse(base, folder, error)) throw engine::ArgumentException(error);
  if (folder.Scheme() != "https") throw engine::InvalidOperationException("Use an HTTPS sound folder URL.");
  if (!folder.Resolve(relative, file, error)) throw engine::ArgumentException(error);
  // A resolved reference can carry a scheme of its own.
  if (file.Scheme() != "https") throw engine::InvalidOperationException("Use an HTTPS sound folder URL.");
  return file.Text();
}

engine::Task<http::HttpResponse> ImitorSoundUpdater::SendAsync(http::HttpRequest request) {
  if (!http_) http_ = std::make_unique<http::HttpClient>(device());
  request.timeoutSeconds = std::max(1, requestTimeoutSeconds);
  request.maxRedirects = 3;
  request.caFile = trustedCertificateFile;
  // Copied now because `request` is moved away before the error text needs the address.
  std::string address = request.url;
  http::HttpResponse answer = co_await http_->SendAsync(std::move(request));
  if (!answer.Ok()) {
    std::string why = answer.error.empty() ? "HTTP " + std::to_string(answer.status) : answer.error;
    throw engine::IOException(why + " : " + address);
  }
  co_return answer;
}

engine::Task<std::string> ImitorSoundUpdater::GetTextAsync(std::string relative) {
  http::HttpRequest request;
  // A fresh random query keeps a cache keyed by the whole address from answering with an older
  // copy.
  request.url = Url(relative) + "?check=" + RandomHex128();
  request.maxBodyBytes = maxTextBytes;
  http::HttpResponse answer = co_await SendAsync(std::move(request));
  co_return engine::text::Trim(answer.Text());
}

// Both callers run Validate first, as the manifest's sounds, files and categories are dereferenced
// here without a test. The map orders records by category value, while clips keep manifest order:
// entries of categories 3, 1, 3 give record 1 with one clip, then record 3 with two.
engine::Task<std::shared_ptr<SoundCategoryList>> ImitorSoundUpdater::LoadAsync(fs::path folder, Manifest manifest) {
  std::map<SoundCategory, std::shared_ptr<SoundClipList>> byCategory;
  for (const auto& entry : *manifest.sounds) {
    const std::string& file = *entry->file;
    fs::path path = fs::absolute(Inside(folder, file));
    audio::AudioType type = AudioFormat(file);
    // One file a frame, so a long pack keeps the loop moving.
    co_await engine::Yield();
    std::string error;
    audio::AudioClip* clip = audio::AudioDecoder::Load(path, type, &error);
    if (clip && clip->samples() <= 0) {
      audio::AudioClip::Destroy(clip);
      clip = nullptr;
    }
    if (!clip) throw engine::InvalidDataException("Invalid audio: " + file);
    // Owned as soon as it is decoded, so ClearClips still reaches this clip if a later file
    // throws.
    ownedClips_.emplace_back(clip);
    auto& list = byCategory[*CategoryOf(*entry->category)];
    if (!list) list = std::make_shared<SoundClipList>();
    list->emplace_back(clip);
  }
  auto result = std::make_shared<SoundCategoryList>();
  for (auto& [category, clips] : byCategory) result->emplace_back(category, clips);
  co_return result;
}

void ImitorSoundUpdater::ClearClips() {
  for (auto& clip : ownedClips_)
    if (clip) audio::AudioClip::Destroy(clip.Get());
  ownedClips_.clear();
}

void ImitorSoundUpdater::Install(std::shared_ptr<SoundCategoryList> loaded, const std::string& version,
                                 const char* status) {
  // `ready_` is set last, once the library, version and status all describe the new pack.
  soundLibrary->SetRuntimeCategories(std::move(loaded));
  loadedVersion_ = version;
  SetStatus(status);
  ready_ = true;
}

void ImitorSoundUpdater::SetStatus(std::string status) {
  device().log().Info("[ImitorSoundUpdater] " + status);
  status_ = std::move(status);
}

engine::Task<void> ImitorSoundUpdater::InitializeCoreAsync() {
  ready_ = false;
  ResolveFolder();
  if (hostedFolderUrl.empty()) {
    // Nothing to ask: the library's built-in sounds are the pack, answered on the loop.
    co_await engine::Yield();
    device().log().Info("[ImitorSoundUpdater] No sound folder is set; the built-in sounds stand.");
    ready_ = true;
    co_return;
  }
  if (!soundLibrary) throw engine::InvalidOperationException("Assign the game's sound library asset.");
  fs::path root = Root(), current = root / "current", staging = root / "staging", previous = root / "previous";
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) throw engine::IOException("Cannot create the sound cache: " + ec.message());
  // A run cut off between the two renames in UpdateAsync leaves only `previous`; putting it back
  // lets the version check consider it.
  if (!fs::exists(current) && fs::exists(previous)) Move(previous, current);

  std::exception_ptr failure;
  try {
    co_await UpdateAsync(current, staging, previous);
  } catch (...) {
    failure = std::current_exception();
  }
  // The clips held so far are destroyed, then the same exception goes on to whoever awaits the
  // run.
  if (failure) {
    ClearClips();
    SetStatus("Sound update failed. Check your connection and retry.");
    std::rethrow_exception(failure);
  }
}

// A cached pack is decoded and installed without fetching the manifest or sounds if its version
// equals the hosted one; otherwise the download follows. Versions are compared as trimmed text, so
// 1.0 and 1 differ.
engine::Task<void> ImitorSoundUpdater::UpdateAsync(fs::path current, fs::path staging, fs::path previous) {
  SetStatus("Checking sound version...");
  std::string version = co_await GetTextAsync(kVersionFile);
  if (engine::text::IsBlank(version)) throw engine::InvalidDataException("Empty version.txt.");

  std::exception_ptr damaged;
  try {
    // An unreadable cached version counts as a damaged cache, not as a failed run.
    if (fs::exists(current / kVersionFile) && engine::text::Trim(ReadText(current / kVersionFile)) == version) {
      auto manifest = ReadManifest(ReadText(current / kManifestFile));
      Validate(manifest, version);
      auto loaded = co_await LoadAsync(current, *manifest);
      Install(std::move(loaded), version, "Sounds ready (cached).");
      co_return;
    }
  } catch (...) {
    damaged = std::current_exception();
  }
  // An exception from reading, validating, decoding or installing the cached pack ends up here.
  // Its clips are destroyed before the download decodes a new set.
  if (damaged) {
    ClearClips();
    device().log().Warning("Repairing damaged sound cache: " + engine::MessageOf(damaged));
  }

  std::string manifestText = co_await GetTextAsync(kManifestFile);
  auto manifest = ReadManifest(manifestText);
  Validate(manifest, version);

  // Leftovers of an interrupted download go first, so they cannot end up in the new pack.
  RemoveAll(staging);
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) throw engine::IOException("Cannot create the sound staging folder: " + ec.message());
  std::size_t n = manifest->sounds->size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& file = *(*manifest->sounds)[i]->file;
    SetStatus(engine::text::Format("Downloading sounds {0}/{1}...", static_cast<std::int64_t>(i + 1),
                                   static_cast<std::int64_t>(n)));
    fs::path target = Inside(staging, file);
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw engine::IOException("Cannot create a folder for " + file + ": " + ec.message());
    http::HttpRequest request;
    // The version in the query gives the files of each version their own addresses; it is free
    // text, hence the escaping.
    request.url = Url(file) + "?version=" + http::Url::EscapeDataString(version);
    request.bodyFile = target;
    request.maxBodyBytes = maxFileBytes;
    co_await SendAsync(std::move(request));
  }

  // Decoding comes before the swap, so a file that does not decode throws while `current` is
  // untouched.
  auto loaded = co_await LoadAsync(staging, *manifest);
  std::string again = co_await GetTextAsync(kVersionFile);
  // If the host went from 7 to 8 during the download, the files may come from both packs, so the
  // set is refused.
  if (again != version) throw engine::IOException("Sound version changed during download. Please retry.");
  WriteText(staging / kManifestFile, manifestText);
  WriteText(staging / kVersionFile, version);
  SyncTree(staging);

  // Cleared so that the rename below can take the name; from there on, the old pack waits under it
  // in case the swap fails.
  RemoveAll(previous);
  if (fs::exists(current)) Move(current, previous);
  std::exception_ptr moveFailure;
  try {
    Move(staging, current);
    SyncPath(current.parent_path(), true);
  } catch (...) {
    moveFailure = std::current_exception();
  }
  if (moveFailure) {
    // The old pack returns only when the new one did not get its name. If the rename worked and
    // the sync failed, `current` stays new and the next run checks it as a cached pack.
    if (fs::exists(previous) && !fs::exists(current)) Move(previous, current);
    std::rethrow_exception(moveFailure);
  }

  Install(std::move(loaded), version, "Sounds ready.");
  // The new pack is already installed, so a failed cleanup is only logged; the next download
  // clears `previous` before its own swap.
  fs::remove_all(previous, ec);
  if (ec) device().log().Warning("Old sound cache cleanup: " + ec.message());
}

}  // namespace hummbox::services
