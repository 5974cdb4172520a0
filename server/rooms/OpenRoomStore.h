// OpenRoomStore: the room directory a storage URL names — the same URLs as OpenStorage:
//   "" or "sqlite:"      SQLite, hummbox.db in the data folder
//   "sqlite:PATH"        SQLite, that file
//   "sqlite::memory:"    SQLite in memory (one process only)
//   "postgresql://..."   PostgreSQL, shared by every node that names it, on the node's `pool`
//                        (without one, a pool of its own)
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/rooms/RoomStore.h"
#include "server/storage/postgres/PgPool.h"

namespace hummbox::server::rooms {

std::unique_ptr<RoomStore> OpenRoomStore(const std::string& url, const std::filesystem::path& dataFolder,
                                         std::shared_ptr<storage::PgPool> pool = nullptr);

}  // namespace hummbox::server::rooms
