/*
 * Settles at construction on one backend address, one sound folder and one probe address, then
 * gives the same values to each device through Install. A given server URL is validated and
 * stored; without one, an embedded server is started and its address takes the URL's place. From
 * then on a non-null embedded_ tells the two cases apart, and an empty soundsUrl_ or probeUrl_
 * means that the matching device settings are left alone.
 */
#include "apps/hummbox/OnlineBackend.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/FileUtil.h"
#include "platform/sessions/InstallHttp.h"
#include "platform/settings/ServiceSettings.h"
#include "server/embedded/EmbeddedServer.h"
#include "server/embedded/EmbeddedWebFolder.h"

namespace hummbox::app {

OnlineBackend::OnlineBackend(const std::string& serverUrl, const std::string& caFile,
                             const std::filesystem::path& dataFolder)
    : url_(serverUrl), caFile_(caFile) {
  if (!url_.empty()) {
    std::string error;
    // With the error_code overload, a path that can't be examined ends in the reason below instead
    // of a filesystem exception.
    if (std::error_code ec; !caFile_.empty() && !std::filesystem::is_regular_file(caFile_, ec))
      throw std::invalid_argument("--ca-file " + caFile_ + " is not a file");
    if (!sessions::HttpServicesConfig{.baseUrl = url_, .caFile = caFile_}.Validate(error))
      throw std::invalid_argument("--server " + url_ + ": " + error);
    // Sound packs come only over HTTPS: a plain-HTTP server on this machine leaves the built-in sounds.
    if (url_.rfind("https://", 0) == 0) {
      // Trailing slashes go first, so the two paths are joined with exactly one. The probe address
      // must be built before "/sounds/" is appended to the same string.
      soundsUrl_ = url_;
      while (!soundsUrl_.empty() && soundsUrl_.back() == '/') soundsUrl_.pop_back();
      probeUrl_ = soundsUrl_ + "/generate_204";
      soundsUrl_ += "/sounds/";
      soundsCertificate_ = caFile_;
    }
    return;
  }
  server::embedded::EmbeddedBackendConfig config;
  config.storageUrl = "sqlite:";
  config.dataFolder = dataFolder;
  dataFolder_ = config.dataFolder.string();
  auto backend = std::make_shared<server::embedded::EmbeddedBackend>(config);
  // A thread for each device's kept-alive connection and some to spare, so none waits on another's.
  embedded_ = std::make_unique<server::embedded::EmbeddedServer>(backend, 8);
  // url_ was empty until here; now Install and Describe can read one field in both cases.
  url_ = embedded_->Url();
  std::filesystem::path pack = engine::AssetsFolder() / "soundpack";
  if (std::error_code ec; std::filesystem::is_directory(pack, ec)) {
    webFolder_ = std::make_unique<server::embedded::EmbeddedWebFolder>(backend, pack, config.dataFolder / "tls");
    soundsUrl_ = webFolder_->Url();
    soundsCertificate_ = webFolder_->CertificateFile().string();
    probeUrl_ = webFolder_->ProbeUrl();
  }
}

// Defined here because unique_ptr needs the complete server types to delete them, and the header
// only forward-declares them.
OnlineBackend::~OnlineBackend() = default;

void OnlineBackend::Install(engine::Device& device) const {
  // The backend inside the game listens on a new port each run; its credential keeps one name.
  sessions::InstallHttpServices(
      device, {.baseUrl = url_, .caFile = embedded_ ? "" : caFile_, .credentialName = embedded_ ? "embedded" : ""});
  auto& settings = settings::ServiceSettings::Of(device);
  // A section the device already has wins; only an empty one is filled in.
  if (!soundsUrl_.empty() && settings.Section("sounds").empty())
    settings.Override("sounds", {{"hostedFolderUrl", soundsUrl_}, {"caFile", soundsCertificate_}});
  if (!probeUrl_.empty() && settings.Section("connectivity").empty())
    settings.Override("connectivity", {{"checkUrl", probeUrl_}, {"caFile", soundsCertificate_}});
}

std::string OnlineBackend::Describe() const {
  std::string sounds = soundsUrl_.empty() ? "no sound folder (built-in sounds)" : "sound folder " + soundsUrl_;
  return (embedded_ ? "embedded backend on " + url_ + " (data in " + dataFolder_ + ")" : "server " + url_) + ", " +
         sounds;
}

}  // namespace hummbox::app
