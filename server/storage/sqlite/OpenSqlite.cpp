/*
 * Opens the database without SQLite's own connection mutex, so the caller must keep two threads
 * from using the handle at once, and must close it.
 */
#include "server/storage/sqlite/OpenSqlite.h"

#include <sqlite3.h>

#include <string>
#include <system_error>

#include "server/storage/Storage.h"

namespace hummbox::server::storage {

sqlite3* OpenSqlite(const std::filesystem::path& file) {
  std::string name = file.string();
  if (name != ":memory:" && file.has_parent_path()) {
    std::error_code ec;
    // A failure here is not reported; if the folder is still missing, the open below fails
    // instead.
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // The message belongs to the handle, so it is copied before the close.
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StorageError("Cannot open the SQLite database: " + message);
  }
  sqlite3_busy_timeout(db, 5000);
  return db;
}

}  // namespace hummbox::server::storage
