// OpenSqlite: opens (or makes) a SQLite database for one of the SQLite engines — its folder
// made first, ":memory:" kept in memory, a 5 s busy wait — or throws StorageError.
#pragma once

#include <filesystem>

struct sqlite3;

namespace hummbox::server::storage {

sqlite3* OpenSqlite(const std::filesystem::path& file);

}  // namespace hummbox::server::storage
