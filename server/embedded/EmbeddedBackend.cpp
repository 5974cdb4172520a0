/*
 * Builds the backend's services in the order they depend on each other: the storage, sign-in and
 * records on top of it, the room store, the room service on that, and the relay last. The config
 * is checked before anything is opened. Sign-in reads its time from Now(), the system clock plus
 * an offset that AdvanceClock moves.
 */
#include "server/embedded/EmbeddedBackend.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/common/Crypto.h"
#include "server/embedded/EmbeddedRelay.h"
#include "server/rooms/OpenRoomStore.h"
#include "server/storage/OpenStorage.h"

namespace hummbox::server::embedded {

bool EmbeddedBackendConfig::Validate(std::string& error) const {
  auth::AuthConfig a;
  a.tokenLifetimeSeconds = tokenLifetimeSeconds;
  // A session lasts at least as long as a token: a token lifetime above the default session
  // lifetime raises both. The constructor applies the same rule, so the lifetimes checked here are
  // the ones used.
  a.sessionLifetimeSeconds = std::max<std::int64_t>(tokenLifetimeSeconds, a.sessionLifetimeSeconds);
  a.tokenKey = std::string(32, 'k');
  if (!a.Validate(error) || !limits.Validate(error) || !rooms.Validate(error)) return false;
  // An empty URL counts as "sqlite:" here; the default "sqlite::memory:" passes without a folder.
  if ((storageUrl.empty() || storageUrl == "sqlite:") && dataFolder.empty()) {
    error = "a SQLite file in the data folder needs a data folder";
    return false;
  }
  return true;
}

EmbeddedBackend::EmbeddedBackend(EmbeddedBackendConfig config) {
  std::string error;
  if (!config.Validate(error)) throw std::invalid_argument("embedded backend: " + error);
  // The records and the rooms share one small pool when they live in PostgreSQL.
  auto pool = storage::OpenPgPool(config.storageUrl, {.connections = 2});
  storage_ = storage::OpenStorage(config.storageUrl, config.dataFolder, pool);
  // Tokens never leave this process, so a key made at start is enough.
  auth::AuthConfig ac;
  ac.tokenLifetimeSeconds = config.tokenLifetimeSeconds;
  ac.sessionLifetimeSeconds = std::max<std::int64_t>(config.tokenLifetimeSeconds, ac.sessionLifetimeSeconds);
  ac.tokenKey = crypto::RandomHex(32);
  // The clock callback keeps `this`, so the backend must stay at one address; its members already
  // rule out copying, and it has no move.
  auth_ = std::make_unique<auth::AuthService>(*storage_, ac, [this] { return Now(); });
  records_ = std::make_unique<records::RecordService>(*storage_, config.limits);
  roomStore_ = rooms::OpenRoomStore(config.storageUrl, config.dataFolder, pool);
  rooms_ = std::make_unique<rooms::RoomService>(*roomStore_, config.rooms);
  // Rooms do not outlive their relay links, and these links are this process's own.
  rooms_->DropOwnRooms();
  relay_ = EmbeddedRelay::Create(*rooms_);
}

// Members are destroyed in reverse order of declaration, so each service goes before the store it
// was built on.
EmbeddedBackend::~EmbeddedBackend() = default;

std::int64_t EmbeddedBackend::Now() const {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // Offsets add up: after AdvanceClock(60) twice, sign-in sees a time two minutes ahead.
  return now.count() + clockOffset_.load();
}

void EmbeddedBackend::SeedRecords(const std::string& playerId, const std::map<std::string, std::string>& texts) {
  // Goes straight to the storage, past the record service and its limits.
  storage_->SaveRecords(playerId, texts);
}

}  // namespace hummbox::server::embedded
