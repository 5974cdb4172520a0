#include "server/rooms/SqliteRoomStore.h"

#include <sqlite3.h>

#include "server/storage/sqlite/OpenSqlite.h"
#include "server/storage/sqlite/SqliteStatement.h"

namespace hummbox::server::rooms {

using storage::StorageError;

using Statement = storage::SqliteStatement;

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS rooms (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  node TEXT NOT NULL,
  listed INTEGER NOT NULL,
  created INTEGER NOT NULL,
  version INTEGER NOT NULL,
  record TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS rooms_listed ON rooms (listed, created);
CREATE TABLE IF NOT EXISTS nodes (
  node TEXT PRIMARY KEY,
  heard INTEGER NOT NULL
);
)sql";

constexpr const char* kColumns = "id, code, node, listed, created, version, record";

}  // namespace

SqliteRoomStore::SqliteRoomStore(const std::filesystem::path& file) {
  db_ = storage::OpenSqlite(file);
  try {
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("schema set-up");
    auto prepare = [&](sqlite3_stmt** s, const std::string& sql) {
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) != SQLITE_OK) Fail("prepare");
    };
    std::string select = std::string("SELECT ") + kColumns + " FROM rooms ";
    prepare(&insert_, std::string("INSERT INTO rooms (") + kColumns +
                          ") VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6) ON CONFLICT DO NOTHING");
    prepare(&byId_, select + "WHERE id = ?1");
    prepare(&byCode_, select + "WHERE code = ?1");
    prepare(&listed_, select + "WHERE listed = 1 ORDER BY created, id");
    prepare(&replace_,
            "UPDATE rooms SET version = version + 1, listed = ?3, record = ?4 WHERE id = ?1 AND version = ?2");
    prepare(&remove_, "DELETE FROM rooms WHERE id = ?1");
    prepare(&removeNode_, "DELETE FROM rooms WHERE node = ?1");
    prepare(&heartbeat_, "INSERT INTO nodes (node, heard) VALUES (?1, ?2) ON CONFLICT (node) DO UPDATE SET heard = ?2");
    prepare(&removeSilentRooms_, "DELETE FROM rooms WHERE node IN (SELECT node FROM nodes WHERE heard < ?1)");
    prepare(&removeSilentNodes_, "DELETE FROM nodes WHERE heard < ?1");
  } catch (...) {
    Close();
    throw;
  }
}

SqliteRoomStore::~SqliteRoomStore() {
  Close();
}

void SqliteRoomStore::Close() {
  for (sqlite3_stmt* s : {insert_, byId_, byCode_, listed_, replace_, remove_, removeNode_, heartbeat_,
                          removeSilentRooms_, removeSilentNodes_})
    sqlite3_finalize(s);
  insert_ = byId_ = byCode_ = listed_ = replace_ = remove_ = removeNode_ = nullptr;
  heartbeat_ = removeSilentRooms_ = removeSilentNodes_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void SqliteRoomStore::Fail(const char* what) {
  throw StorageError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(db_));
}

bool SqliteRoomStore::Insert(const RoomRow& row) {
  std::lock_guard lock(mutex_);
  Statement s(insert_);
  s.Bind(1, row.id);
  s.Bind(2, row.code);
  s.Bind(3, row.node);
  s.Bind(4, std::int64_t{row.listed});
  s.Bind(5, row.created);
  s.Bind(6, row.record);
  if (s.Step() != SQLITE_DONE) Fail("insert");
  return sqlite3_changes(db_) == 1;
}

std::vector<RoomRow> SqliteRoomStore::Rows(sqlite3_stmt* stmt, const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement s(stmt);
  if (!value.empty()) s.Bind(1, value);
  std::vector<RoomRow> out;
  for (;;) {
    int rc = s.Step();
    if (rc == SQLITE_DONE) return out;
    if (rc != SQLITE_ROW) Fail("read");
    out.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3) != 0, s.Int(4), s.Int(5), s.Text(6)});
  }
}

std::optional<RoomRow> SqliteRoomStore::Find(const std::string& id) {
  auto rows = Rows(byId_, id);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<RoomRow> SqliteRoomStore::FindByCode(const std::string& code) {
  auto rows = Rows(byCode_, code);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<RoomRow> SqliteRoomStore::Listed() {
  return Rows(listed_, {});
}

bool SqliteRoomStore::Replace(const std::string& id, std::int64_t version, bool listed, const std::string& record) {
  std::lock_guard lock(mutex_);
  Statement s(replace_);
  s.Bind(1, id);
  s.Bind(2, version);
  s.Bind(3, std::int64_t{listed});
  s.Bind(4, record);
  if (s.Step() != SQLITE_DONE) Fail("update");
  return sqlite3_changes(db_) == 1;
}

bool SqliteRoomStore::Remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement s(remove_);
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) Fail("delete");
  return sqlite3_changes(db_) == 1;
}

int SqliteRoomStore::RemoveNode(const std::string& node) {
  std::lock_guard lock(mutex_);
  Statement s(removeNode_);
  s.Bind(1, node);
  if (s.Step() != SQLITE_DONE) Fail("delete");
  return sqlite3_changes(db_);
}

void SqliteRoomStore::Heartbeat(const std::string& node, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  Statement s(heartbeat_);
  s.Bind(1, node);
  s.Bind(2, nowMs);
  if (s.Step() != SQLITE_DONE) Fail("heartbeat");
}

int SqliteRoomStore::RemoveSilentNodes(std::int64_t heardBeforeMs) {
  std::lock_guard lock(mutex_);
  // One transaction, so that a node heard in between keeps both its row and its rooms.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("begin");
  int removed = 0;
  bool ok = false;
  {
    Statement rooms(removeSilentRooms_);
    rooms.Bind(1, heardBeforeMs);
    if (rooms.Step() == SQLITE_DONE) {
      removed = sqlite3_changes(db_);
      Statement nodes(removeSilentNodes_);
      nodes.Bind(1, heardBeforeMs);
      ok = nodes.Step() == SQLITE_DONE;
    }
  }
  if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Fail("delete");
  }
  return removed;
}

}  // namespace hummbox::server::rooms
