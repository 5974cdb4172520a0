/*
 * Runs seven statements, prepared once at construction, on a single connection. An operation on
 * players or records takes the mutex first and then wraps its statement in a guard, so the guard's
 * reset happens before the mutex is let go. Failures become a StorageError with SQLite's message,
 * and a save rolls back before it passes its error on.
 */
#include "server/storage/sqlite/SqliteStorage.h"

#include <sqlite3.h>

#include "server/storage/sqlite/OpenSqlite.h"
#include "server/storage/sqlite/SqliteStatement.h"

namespace hummbox::server::storage {

using Statement = SqliteStatement;

namespace {

// WITHOUT ROWID stores the records in primary key order, so one player's rows lie together and the
// usage sum reads a single range.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  credential_hash TEXT NOT NULL UNIQUE,
  name TEXT,
  created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS records (
  player_id TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (player_id, key)
) WITHOUT ROWID;
)sql";

}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file) {
  db_ = OpenSqlite(file);
  try {
    // For ":memory:" the WAL request leaves the journal in memory and is no error.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // The tables must exist before the prepares below, which look up their names and columns.
    Exec(kSchema);
    auto prepare = [&](sqlite3_stmt** s, const char* sql) {
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) != SQLITE_OK) Fail("prepare");
    };
    prepare(&byCredential_, "SELECT id, name FROM players WHERE credential_hash = ?1");
    prepare(&byId_, "SELECT id, name FROM players WHERE id = ?1");
    prepare(&insertPlayer_,
            "INSERT INTO players (id, credential_hash, created) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
    prepare(&setName_, "UPDATE players SET name = ?2 WHERE id = ?1");
    prepare(&loadRecord_, "SELECT value FROM records WHERE player_id = ?1 AND key = ?2");
    prepare(&saveRecord_,
            "INSERT INTO records (player_id, key, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (player_id, key) DO UPDATE SET value = excluded.value");
    prepare(&usage_,
            "SELECT count(*), coalesce(sum(length(CAST(value AS BLOB))), 0) FROM records WHERE player_id = ?1");
  } catch (...) {
    // The destructor does not run when the constructor throws. Statements not yet prepared are
    // still null, and finalizing null does nothing.
    Close();
    throw;
  }
}

SqliteStorage::~SqliteStorage() {
  Close();
}

// Statements go first, because sqlite3_close refuses a connection that still has one. The pointers
// are nulled so that a second call does nothing.
void SqliteStorage::Close() {
  for (sqlite3_stmt* s : {byCredential_, byId_, insertPlayer_, setName_, loadRecord_, saveRecord_, usage_})
    sqlite3_finalize(s);
  byCredential_ = byId_ = insertPlayer_ = setName_ = loadRecord_ = saveRecord_ = usage_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// Must be called before another SQLite call on the connection replaces its last error.
void SqliteStorage::Fail(const char* what) {
  throw StorageError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(db_));
}

void SqliteStorage::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw StorageError("SQLite failed: " + message);
  }
}

std::optional<PlayerRow> SqliteStorage::FindPlayerWhere(sqlite3_stmt* stmt, const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement s(stmt);
  s.Bind(1, value);
  int rc = s.Step();
  // No row is an ordinary answer; anything else that is not a row, such as a busy database, is an
  // error.
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) Fail("read");
  PlayerRow row{s.Text(0), std::nullopt};
  if (!s.IsNull(1)) row.name = s.Text(1);
  return row;
}

std::optional<PlayerRow> SqliteStorage::FindPlayerByCredential(const std::string& credentialHash) {
  return FindPlayerWhere(byCredential_, credentialHash);
}

std::optional<PlayerRow> SqliteStorage::FindPlayer(const std::string& playerId) {
  return FindPlayerWhere(byId_, playerId);
}

bool SqliteStorage::AddPlayer(const std::string& playerId, const std::string& credentialHash,
                              std::int64_t createdUnix) {
  std::lock_guard lock(mutex_);
  Statement s(insertPlayer_);
  s.Bind(1, playerId);
  s.Bind(2, credentialHash);
  s.Bind(3, createdUnix);
  if (s.Step() != SQLITE_DONE) Fail("insert");
  // Zero when the id or the credential hash was already taken. It is read under the mutex, as
  // another thread's write would overwrite the connection's count.
  return sqlite3_changes(db_) == 1;
}

bool SqliteStorage::SetPlayerName(const std::string& playerId, const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement s(setName_);
  s.Bind(1, playerId);
  s.Bind(2, name);
  if (s.Step() != SQLITE_DONE) Fail("update");
  return sqlite3_changes(db_) == 1;
}

std::map<std::string, std::string> SqliteStorage::LoadRecords(const std::string& playerId,
                                                              const std::vector<std::string>& keys) {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> out;
  for (const auto& key : keys) {
    // The guard lives for one round, so the statement is reset before the next key is bound;
    // SQLite refuses to bind to one that was stepped and not reset. A key without a record is left
    // out of the map.
    Statement s(loadRecord_);
    s.Bind(1, playerId);
    s.Bind(2, key);
    int rc = s.Step();
    if (rc == SQLITE_ROW)
      out[key] = s.Text(0);
    else if (rc != SQLITE_DONE)
      Fail("read");
  }
  return out;
}

bool SqliteStorage::SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records,
                                const RecordQuota& quota) {
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock at once, so a wait for another process happens here and not
  // half way through the save. It stands outside the try because a failed BEGIN leaves nothing to
  // roll back.
  Exec("BEGIN IMMEDIATE");
  try {
    for (const auto& [key, value] : records) {
      Statement s(saveRecord_);
      s.Bind(1, playerId);
      s.Bind(2, key);
      s.Bind(3, value);
      if (s.Step() != SQLITE_DONE) Fail("write");
    }
    bool within = false;
    {
      // This block ends the usage read before the ROLLBACK or COMMIT. The BLOB cast makes the sum
      // count bytes: "é" in UTF-8 weighs 2, not 1. Totals equal to the quota pass.
      Statement use(usage_);
      use.Bind(1, playerId);
      if (use.Step() != SQLITE_ROW) Fail("read");
      within = static_cast<std::uint64_t>(use.Int(0)) <= quota.maxKeys &&
               static_cast<std::uint64_t>(use.Int(1)) <= quota.maxBytes;
    }
    if (!within) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    Exec("COMMIT");
    return true;
  } catch (...) {
    // Called directly and not through Exec, so a failing rollback cannot replace the error being
    // passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStorage::Flush() {
  std::lock_guard lock(mutex_);
  // Moves the write-ahead log into the database file and truncates it. The result is ignored:
  // commits that a failed checkpoint did not move stay in the log.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace hummbox::server::storage
