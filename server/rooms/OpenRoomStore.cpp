#include "server/rooms/OpenRoomStore.h"

#include "server/rooms/PostgresRoomStore.h"
#include "server/rooms/SqliteRoomStore.h"

namespace hummbox::server::rooms {

std::unique_ptr<RoomStore> OpenRoomStore(const std::string& url, const std::filesystem::path& dataFolder) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return std::make_unique<PostgresRoomStore>(url);
  if (url.empty() || url == "sqlite:") return std::make_unique<SqliteRoomStore>(dataFolder / "hummbox.db");
  if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteRoomStore>(url.substr(7));
  throw storage::StorageError("Unknown storage URL scheme (use sqlite: or postgresql://).");
}

}  // namespace hummbox::server::rooms
