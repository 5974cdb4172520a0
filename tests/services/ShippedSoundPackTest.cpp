// The sound pack the game ships, served as the game serves it (the embedded backend's HTTPS web
// folder): a device that still holds the pack of the version before in its cache downloads the
// shipped one, whose version was raised when its sounds changed, and plays from it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/engine/Text.h"
#include "server/embedded/EmbeddedWebFolder.h"
#include "services/ImitorSoundCategory.h"
#include "services/ImitorSoundUpdater.h"

namespace hummbox::services {
namespace {
namespace fs = std::filesystem;

constexpr const char* kOldVersion = "1";

class ShippedSoundPackTest : public ::testing::Test {
 protected:
  // The pack of the version before: three of the shipped sounds in each category.
  fs::path OldPack() {
    const fs::path shipped = engine::AssetsFolder() / "soundpack", old = folder_.path() / "old";
    auto manifest = nlohmann::json::parse(engine::ReadWholeFile(shipped / "manifest.json").value_or("{}"));
    nlohmann::json sounds = nlohmann::json::array();
    std::map<std::string, int> taken;
    for (const auto& entry : manifest.at("sounds")) {
      if (taken[entry.at("category").get<std::string>()]++ >= 3) continue;
      const std::string file = entry.at("file");
      fs::create_directories((old / file).parent_path());
      fs::copy_file(shipped / file, old / file);
      sounds.push_back(entry);
    }
    std::string error;
    const std::string manifestText = nlohmann::json{{"version", kOldVersion}, {"sounds", sounds}}.dump();
    EXPECT_TRUE(engine::WriteFileAtomically(old / "manifest.json", manifestText, error)) << error;
    EXPECT_TRUE(engine::WriteFileAtomically(old / "version.txt", std::string(kOldVersion) + "\n", error)) << error;
    return old;
  }
  // One start of the game against `pack` served over the embedded backend's HTTPS.
  ImitorSoundUpdater& Start(const fs::path& pack) {
    server::embedded::EmbeddedWebFolder web(backend_, pack, folder_.path() / "tls");
    ImitorSoundUpdater* u = nullptr;
    engine::Task<void> task;
    {
      engine::DeviceScope scope(device_);
      u = device_.CreateObject("ImitorSoundUpdater")->AddComponent<ImitorSoundUpdater>();
      u->hostedFolderUrl = web.Url();
      u->trustedCertificateFile = web.CertificateFile().string();
      u->soundLibrary = &library_;
      u->requestTimeoutSeconds = 5;
      task = u->InitializeAsync();
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party_.StepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    return *u;
  }
  std::vector<std::int32_t> Counts() const {
    std::vector<std::int32_t> out;
    for (const auto& category : library_.Categories()) out.push_back(category.SoundCount());
    return out;
  }

  engine::TempFolder folder_{"shipped-pack"};
  std::shared_ptr<server::embedded::EmbeddedBackend> backend_ = std::make_shared<server::embedded::EmbeddedBackend>();
  engine::Party party_;
  engine::Device& device_ = party_.AddDevice("phone");
  services::ImitorSoundCategory library_;
};

TEST_F(ShippedSoundPackTest, ADeviceWithThePackBeforeCachedDownloadsTheShippedOne) {
  const fs::path shipped = engine::AssetsFolder() / "soundpack";
  const std::string version = engine::text::Trim(engine::ReadWholeFile(shipped / "version.txt").value_or(""));
  ASSERT_NE(version, kOldVersion) << "the shipped pack's sounds changed, so its version must have";

  ImitorSoundUpdater& before = Start(OldPack());
  EXPECT_EQ(before.LoadedVersion(), kOldVersion);
  EXPECT_EQ(Counts(), std::vector<std::int32_t>(5, 3));

  ImitorSoundUpdater& now = Start(shipped);
  EXPECT_EQ(now.Status(), "Sounds ready.") << "downloaded, not the cache";
  EXPECT_EQ(now.LoadedVersion(), version);
  EXPECT_EQ(engine::ReadWholeFile(device_.app().persistentDataPath() / "ImitorSounds" / "current" / "version.txt"),
            version);
  ASSERT_EQ(Counts().size(), 5u);
  for (std::int32_t count : Counts()) EXPECT_GE(count, 8);
}

}  // namespace
}  // namespace hummbox::services
