// EmbeddedBackend: the backend's services in this process, with no sockets: the storage, the
// sign-in service, the record service and the room service the server runs, and a relay over
// loopback links, shared by every device of a local party (or a test). The in-process clients
// (EmbeddedSignInService, EmbeddedCloudStore, EmbeddedRoomService) call it.
//
// Needs: server/storage, server/auth, server/records, server/rooms, server/embedded's EmbeddedRelay.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "server/auth/AuthService.h"
#include "server/records/RecordService.h"
#include "server/rooms/RoomService.h"
#include "server/storage/Storage.h"

namespace hummbox::server::embedded {

class EmbeddedRelay;

struct EmbeddedBackendConfig {
  std::string storageUrl = "sqlite::memory:";  // a storage URL (OpenStorage.h); "sqlite:" is dataFolder/hummbox.db
  std::filesystem::path dataFolder;            // the backend's folder, for "sqlite:"
  std::int64_t tokenLifetimeSeconds = 3600;    // session token lifetime
  // What a record request may hold; the saves of this process's own players are not rate-limited.
  records::RecordLimits limits{.savesPerMinute = 0};
  rooms::RoomServiceConfig rooms;              // the room service's node name and limits
  bool Validate(std::string& error) const;
};

class EmbeddedBackend {
 public:
  // Throws std::invalid_argument for a bad config and storage::StorageError when the storage
  // cannot be opened.
  explicit EmbeddedBackend(EmbeddedBackendConfig config = {});
  ~EmbeddedBackend();

  auth::AuthService& Auth() { return *auth_; }
  records::RecordService& Records() { return *records_; }
  storage::Storage& Storage() { return *storage_; }
  rooms::RoomService& Rooms() { return *rooms_; }
  EmbeddedRelay& Relay() { return *relay_; }

  // Test hooks ---------------------------------------------------------------------------
  // Stores texts under a player as they stand, unchecked (older keys, nulls, broken records).
  void SeedRecords(const std::string& playerId, const std::map<std::string, std::string>& texts);
  // Moves the backend's clock (token expiry) by `seconds`.
  void AdvanceClock(std::int64_t seconds) { clockOffset_ += seconds; }

 private:
  std::int64_t Now() const;

  std::atomic<std::int64_t> clockOffset_{0};
  std::unique_ptr<storage::Storage> storage_;
  std::unique_ptr<auth::AuthService> auth_;
  std::unique_ptr<records::RecordService> records_;
  std::unique_ptr<rooms::RoomStore> roomStore_;
  std::unique_ptr<rooms::RoomService> rooms_;
  std::shared_ptr<EmbeddedRelay> relay_;  // before the room service goes
};

}  // namespace hummbox::server::embedded
