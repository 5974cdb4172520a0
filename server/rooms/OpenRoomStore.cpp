/*
 * Picks the room store by the form of the URL: PostgreSQL first, then the default SQLite file,
 * then a named SQLite target; any other form throws StorageError.
 */
#include "server/rooms/OpenRoomStore.h"

#include "server/rooms/PostgresRoomStore.h"
#include "server/rooms/SqliteRoomStore.h"
#include "server/storage/OpenStorage.h"

namespace hummbox::server::rooms {

std::unique_ptr<RoomStore> OpenRoomStore(const std::string& url, const std::filesystem::path& dataFolder,
                                         std::shared_ptr<storage::PgPool> pool) {
  if (storage::IsPostgresUrl(url))
    return std::make_unique<PostgresRoomStore>(pool ? std::move(pool) : storage::OpenPgPool(url, {}));
  if (url.empty() || url == "sqlite:") return std::make_unique<SqliteRoomStore>(dataFolder / "hummbox.db");
  // rfind from position 0 matches at the start only, and substr(7) drops "sqlite:", so
  // "sqlite::memory:" passes on ":memory:".
  if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteRoomStore>(url.substr(7));
  throw storage::StorageError("Unknown storage URL scheme (use sqlite: or postgresql://).");
}

}  // namespace hummbox::server::rooms
