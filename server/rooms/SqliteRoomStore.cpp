/*
 * Stores the room directory through one SQLite connection, with the fixed statements prepared in
 * the constructor and reused under mutex_. Queries that return rooms select kColumns and go
 * through Read, while BindIndex writes the searchable fields for Insert and Replace. Whether a
 * conditional change applies is decided inside one SQL statement, and the connection's change
 * count then tells the caller. Search prepares its own statement for the filters given.
 */
#include "server/rooms/SqliteRoomStore.h"

#include <sqlite3.h>

#include <memory>
#include <set>

#include "server/storage/sqlite/OpenSqlite.h"
#include "server/storage/sqlite/SqliteStatement.h"

namespace hummbox::server::rooms {

using storage::StorageError;

using Statement = storage::SqliteStatement;

namespace {

// The columns in kAddedColumns are left out even for a new file, so old and new tables both get
// them through AddMissingColumns.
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
CREATE TABLE IF NOT EXISTS nodes (
  node TEXT PRIMARY KEY,
  heard INTEGER NOT NULL
);
)sql";

// Columns added after the first release, added to a directory made before them.
constexpr const char* kAddedColumns[][2] = {
    {"host", "TEXT NOT NULL DEFAULT ''"},
    {"open", "INTEGER NOT NULL DEFAULT 0"},
    {"free", "INTEGER NOT NULL DEFAULT 0"},
    {"slot1", "TEXT"},
    {"slot2", "TEXT"},
    {"arrived", "INTEGER NOT NULL DEFAULT 0"},
};

// With both slots given, rooms_match already yields free, created, id, the order of a fullestFirst
// search. rooms_unarrived holds only rows with arrived = 0, so a query must carry the same NOT
// arrived condition to use it.
constexpr const char* kIndexes = R"sql(
DROP INDEX IF EXISTS rooms_listed;
CREATE INDEX IF NOT EXISTS rooms_query ON rooms (listed, slot1, slot2, created, id);
CREATE INDEX IF NOT EXISTS rooms_match ON rooms (open, slot1, slot2, free, created, id);
CREATE INDEX IF NOT EXISTS rooms_host ON rooms (host);
CREATE INDEX IF NOT EXISTS rooms_unarrived ON rooms (node, created) WHERE NOT arrived;
)sql";

// Read takes these by position, from id at 0 to arrived at 12, so a change of order must be made
// in both places.
constexpr const char* kColumns =
    "id, code, node, listed, created, version, record, host, open, free, slot1, slot2, arrived";

// Fills six consecutive parameters: host, listed, open, free, slot1, slot2. Insert passes 6 and
// covers ?6 to ?11; Replace passes 4 and covers ?4 to ?9.
void BindIndex(storage::SqliteStatement& s, int first, const RoomIndex& x) {
  s.Bind(first, x.host);
  s.Bind(first + 1, std::int64_t{x.listed});
  s.Bind(first + 2, std::int64_t{x.open});
  s.Bind(first + 3, std::int64_t{x.freeSlots});
  // An unset slot becomes NULL by leaving its parameter unbound. SQLite keeps bindings across a
  // reset, so this depends on none being left from the statement's earlier use.
  if (x.slot1) s.Bind(first + 4, *x.slot1);
  if (x.slot2) s.Bind(first + 5, *x.slot2);
}

}  // namespace

SqliteRoomStore::SqliteRoomStore(const std::filesystem::path& file) {
  db_ = storage::OpenSqlite(file);
  try {
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("schema set-up");
    // The indexes name columns that an older table lacks, so creating them before this step would
    // fail.
    AddMissingColumns();
    if (sqlite3_exec(db_, kIndexes, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("schema set-up");
    auto prepare = [&](sqlite3_stmt** s, const std::string& sql) {
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) != SQLITE_OK) Fail("prepare");
    };
    std::string select = std::string("SELECT ") + kColumns + " FROM rooms ";
    // A taken id or code ends in no inserted row instead of an error. The version is the literal
    // 1, whatever row.version holds, and arrived keeps its default 0.
    prepare(&insert_,
            "INSERT INTO rooms (id, code, node, created, version, record, host, listed, open, free, slot1, slot2) "
            "VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT DO NOTHING");
    prepare(&byId_, select + "WHERE id = ?1");
    prepare(&byCode_, select + "WHERE code = ?1");
    prepare(&countHosted_, "SELECT count(*) FROM rooms WHERE host = ?1");
    prepare(&replace_,
            "UPDATE rooms SET version = version + 1, record = ?3, host = ?4, listed = ?5, open = ?6, free = ?7, "
            "slot1 = ?8, slot2 = ?9 WHERE id = ?1 AND version = ?2");
    prepare(&markArrived_, "UPDATE rooms SET arrived = 1 WHERE id = ?1 AND NOT arrived");
    prepare(&removeUnarrived_,
            std::string("DELETE FROM rooms WHERE node = ?1 AND NOT arrived AND created < ?2 RETURNING ") + kColumns);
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

// Statements go first because sqlite3_close refuses with SQLITE_BUSY while one is unfinalized.
// Finalizing null does nothing, so this also works after a half-done constructor.
void SqliteRoomStore::Close() {
  for (sqlite3_stmt* s : {insert_, byId_, byCode_, countHosted_, replace_, markArrived_, removeUnarrived_, remove_,
                          removeNode_, heartbeat_, removeSilentRooms_, removeSilentNodes_})
    sqlite3_finalize(s);
  insert_ = byId_ = byCode_ = countHosted_ = replace_ = markArrived_ = removeUnarrived_ = nullptr;
  remove_ = removeNode_ = nullptr;
  heartbeat_ = removeSilentRooms_ = removeSilentNodes_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void SqliteRoomStore::Fail(const char* what) {
  throw StorageError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(db_));
}

void SqliteRoomStore::AddMissingColumns() {
  std::set<std::string> have;
  {
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(rooms)", -1, &info, nullptr) != SQLITE_OK) Fail("schema set-up");
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(info, &sqlite3_finalize);
    Statement s(info);
    while (s.Step() == SQLITE_ROW) have.insert(s.Text(1));
  }
  // Existing rows take the defaults, so a room from an older table has open = 0 and NULL slots
  // until a Replace writes its index.
  for (const auto& [name, type] : kAddedColumns)
    if (!have.count(name) &&
        sqlite3_exec(db_, (std::string("ALTER TABLE rooms ADD COLUMN ") + name + " " + type).c_str(), nullptr, nullptr,
                     nullptr) != SQLITE_OK)
      Fail("schema set-up");
}

bool SqliteRoomStore::Insert(const RoomRow& row) {
  std::lock_guard lock(mutex_);
  Statement s(insert_);
  s.Bind(1, row.id);
  s.Bind(2, row.code);
  s.Bind(3, row.node);
  s.Bind(4, row.created);
  s.Bind(5, row.record);
  BindIndex(s, 6, row.index);
  if (s.Step() != SQLITE_DONE) Fail("insert");
  // The count belongs to the connection, so it must be read before the mutex is released, or
  // another thread's write could overwrite it. Zero means a conflict.
  return sqlite3_changes(db_) == 1;
}

std::vector<RoomRow> SqliteRoomStore::Read(Statement& s) {
  std::vector<RoomRow> out;
  for (;;) {
    int rc = s.Step();
    if (rc == SQLITE_DONE) return out;
    if (rc != SQLITE_ROW) Fail("read");
    RoomRow row;
    row.id = s.Text(0);
    row.code = s.Text(1);
    row.node = s.Text(2);
    row.index.listed = s.Int(3) != 0;
    row.created = s.Int(4);
    row.version = s.Int(5);
    row.record = s.Text(6);
    row.index.host = s.Text(7);
    row.index.open = s.Int(8) != 0;
    row.index.freeSlots = static_cast<int>(s.Int(9));
    if (!s.IsNull(10)) row.index.slot1 = s.Text(10);
    if (!s.IsNull(11)) row.index.slot2 = s.Text(11);
    row.hostArrived = s.Int(12) != 0;
    out.push_back(std::move(row));
  }
}

std::vector<RoomRow> SqliteRoomStore::Rows(sqlite3_stmt* stmt, const std::string& value) {
  // The prepared statement and its bindings are shared between threads, so the lock covers binding
  // through the last row. The mutex is not recursive: callers must not hold it.
  std::lock_guard lock(mutex_);
  Statement s(stmt);
  s.Bind(1, value);
  return Read(s);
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

// Parameter numbers are fixed, so a filter can be absent without renumbering: with only
// minFreeSlots = 2, the text uses ?3 and ?4. The final id in both orders settles ties.
std::vector<RoomRow> SqliteRoomStore::Search(const RoomSearch& q) {
  // Made for the search at hand, so the planner sees exactly the columns asked for.
  std::string sql = std::string("SELECT ") + kColumns + " FROM rooms WHERE " + (q.openOnly ? "open = 1" : "listed = 1");
  if (q.slot1) sql += " AND slot1 = ?1";
  if (q.slot2) sql += " AND slot2 = ?2";
  if (q.minFreeSlots > 0) sql += " AND free >= ?3";
  sql += q.fullestFirst ? " ORDER BY free, created, id" : " ORDER BY created, id";
  sql += " LIMIT ?4";
  std::lock_guard lock(mutex_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail("prepare");
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(stmt, &sqlite3_finalize);
  Statement s(stmt);
  if (q.slot1) s.Bind(1, *q.slot1);
  if (q.slot2) s.Bind(2, *q.slot2);
  if (q.minFreeSlots > 0) s.Bind(3, std::int64_t{q.minFreeSlots});
  // SQLite reads a negative LIMIT as no limit, so the page is bounded only from zero up.
  s.Bind(4, std::int64_t{q.limit});
  return Read(s);
}

int SqliteRoomStore::CountHosted(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  Statement s(countHosted_);
  s.Bind(1, playerId);
  if (s.Step() != SQLITE_ROW) Fail("read");
  return static_cast<int>(s.Int(0));
}

// The version test and the update are one statement. If two callers both read version 4, the first
// moves the row to 5 and the second, still asking for 4, changes nothing and gets false.
bool SqliteRoomStore::Replace(const std::string& id, std::int64_t version, const RoomIndex& index,
                              const std::string& record) {
  std::lock_guard lock(mutex_);
  Statement s(replace_);
  s.Bind(1, id);
  s.Bind(2, version);
  s.Bind(3, record);
  BindIndex(s, 4, index);
  if (s.Step() != SQLITE_DONE) Fail("update");
  return sqlite3_changes(db_) == 1;
}

// An unknown id or a second arrival matches no row and passes silently.
void SqliteRoomStore::MarkHostArrived(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement s(markArrived_);
  s.Bind(1, id);
  if (s.Step() != SQLITE_DONE) Fail("update");
}

std::vector<RoomRow> SqliteRoomStore::RemoveUnarrived(const std::string& node, std::int64_t createdBeforeMs) {
  std::lock_guard lock(mutex_);
  Statement s(removeUnarrived_);
  s.Bind(1, node);
  s.Bind(2, createdBeforeMs);
  // RETURNING hands back the deleted rows like a select. The bound is strict: with createdBeforeMs
  // = 1000, a room created at 999 goes and one at 1000 stays.
  return Read(s);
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
    // Rooms go first because their delete looks up the silent nodes in the table that the second
    // delete clears.
    Statement rooms(removeSilentRooms_);
    rooms.Bind(1, heardBeforeMs);
    if (rooms.Step() == SQLITE_DONE) {
      // Read now, since the delete of nodes overwrites the count.
      removed = sqlite3_changes(db_);
      Statement nodes(removeSilentNodes_);
      nodes.Bind(1, heardBeforeMs);
      ok = nodes.Step() == SQLITE_DONE;
    }
  }
  if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Fail("delete");
  }
  return removed;
}

}  // namespace hummbox::server::rooms
