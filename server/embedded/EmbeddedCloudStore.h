// EmbeddedCloudStore: the CloudStore of a device whose backend runs in this process. It calls the
// server's own RecordService for the player of the device's EmbeddedSignInService session, and
// answers on a later frame through ServiceHooks ("Load", "Save"; a save's logged body is the JSON
// object of the records it carried). A save whose answer the hooks lose is stored all the same:
// the device then hears a failure or nothing, as after a dropped connection or a restart.
//
// Needs: platform/cloud, server/embedded (EmbeddedBackend, EmbeddedSignInService, EmbeddedCalls).
#pragma once

#include <memory>

#include "platform/cloud/CloudStore.h"
#include "server/embedded/EmbeddedBackend.h"
#include "server/embedded/EmbeddedCalls.h"
#include "server/embedded/EmbeddedSignInService.h"

namespace hummbox::server::embedded {

class EmbeddedCloudStore final : public cloud::CloudStore {
 public:
  EmbeddedCloudStore(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend,
                     const EmbeddedSignInService& signIn);

  engine::Task<cloud::CloudItems> LoadAsync(std::set<std::string> keys) override;
  engine::Task<void> SaveAsync(std::map<std::string, nlohmann::ordered_json> records) override;

  ServiceHooks& Hooks() { return calls_.hooks(); }
  // Stores a record's text as it stands (unchecked) for this device's player: now when signed
  // in, else as soon as it signs in.
  void Seed(const std::string& key, std::string jsonText);
  // The stored text of a key of this device's player, read past the hooks; none when absent.
  std::optional<std::string> StoredText(const std::string& key) const;

 private:
  std::shared_ptr<EmbeddedBackend> backend_;
  std::shared_ptr<EmbeddedAccount> account_;
  sessions::DeviceCredential credential_;
  EmbeddedCalls calls_;
};

}  // namespace hummbox::server::embedded
