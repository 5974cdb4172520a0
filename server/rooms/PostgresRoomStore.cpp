/*
 * Keeps rooms and the nodes' last beats as rows in PostgreSQL. The constructor brings the schema
 * up to date, and after it each public method sends one statement through the pool. Room reads
 * turn their results into RoomRow through Rows, while most writes go through Change, whose
 * affected-row count tells the caller whether the write took hold. No room state is cached here,
 * so races between nodes are settled by the database: by unique keys on insert and by the version
 * column on replace.
 */
#include "server/rooms/PostgresRoomStore.h"

#include <cstdlib>

namespace hummbox::server::rooms {
namespace {

using storage::PgConnection;
using storage::PgResult;
using Retry = storage::PgPool::Retry;

// Columns added after the first release are added to a directory made before them.
constexpr const char* kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(7146525);
CREATE TABLE IF NOT EXISTS rooms (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  node TEXT NOT NULL,
  listed BOOLEAN NOT NULL,
  created BIGINT NOT NULL,
  version BIGINT NOT NULL,
  record TEXT NOT NULL
);
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS host TEXT NOT NULL DEFAULT '';
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS open BOOLEAN NOT NULL DEFAULT false;
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS free INTEGER NOT NULL DEFAULT 0;
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS slot1 TEXT;
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS slot2 TEXT;
ALTER TABLE rooms ADD COLUMN IF NOT EXISTS arrived BOOLEAN NOT NULL DEFAULT false;
DROP INDEX IF EXISTS rooms_listed;
CREATE INDEX IF NOT EXISTS rooms_query ON rooms (listed, slot1, slot2, created, id);
CREATE INDEX IF NOT EXISTS rooms_match ON rooms (open, slot1, slot2, free, created, id);
CREATE INDEX IF NOT EXISTS rooms_host ON rooms (host);
CREATE INDEX IF NOT EXISTS rooms_unarrived ON rooms (node, created) WHERE NOT arrived;
CREATE TABLE IF NOT EXISTS nodes (
  node TEXT PRIMARY KEY,
  heard BIGINT NOT NULL
);
COMMIT;
)sql";

// Rows reads these by position, so a column added or moved here needs the same change there. The
// SELECT and the DELETE ... RETURNING share the list for that reason.
constexpr const char* kColumns =
    "id, code, node, listed, created, version, record, host, open, free, slot1, slot2, arrived";

// For parameters, which are sent as text and cast with ::boolean. PostgreSQL answers with "t" or
// "f" instead, which is what Rows compares with.
const char* Bool(bool b) {
  return b ? "true" : "false";
}

// Expects the columns in the order of kColumns. No rows give an empty vector.
std::vector<RoomRow> Rows(const PgResult& r) {
  std::vector<RoomRow> out;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    auto text = [&](int col) {
      return std::string(PQgetvalue(r.get(), i, col), static_cast<std::size_t>(PQgetlength(r.get(), i, col)));
    };
    // Keeps SQL NULL apart from text: a null slot becomes nullopt, where text() alone would give
    // an empty string.
    auto optional = [&](int col) { return PQgetisnull(r.get(), i, col) ? std::nullopt : std::optional(text(col)); };
    RoomRow row;
    row.id = text(0);
    row.code = text(1);
    row.node = text(2);
    row.index.listed = text(3) == "t";
    row.created = std::strtoll(PQgetvalue(r.get(), i, 4), nullptr, 10);
    row.version = std::strtoll(PQgetvalue(r.get(), i, 5), nullptr, 10);
    row.record = text(6);
    row.index.host = text(7);
    row.index.open = text(8) == "t";
    row.index.freeSlots = std::atoi(PQgetvalue(r.get(), i, 9));
    row.index.slot1 = optional(10);
    row.index.slot2 = optional(11);
    row.hostArrived = text(12) == "t";
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

PostgresRoomStore::PostgresRoomStore(std::shared_ptr<storage::PgPool> pool) : pool_(std::move(pool)) {
  // The schema script can be repeated: its statements skip what is already there, and the advisory
  // lock held until COMMIT makes nodes that start together take turns.
  pool_->Use(Retry::Always, [](PgConnection& c) { c.Run(kSchema, {}, PGRES_COMMAND_OK); });
}

// The where text is pasted into the SQL as it is, so callers must put values in params and name
// them there as $1, $2 and so on.
std::vector<RoomRow> PostgresRoomStore::Select(const std::string& where, const std::vector<std::string>& params) {
  std::string sql = std::string("SELECT ") + kColumns + " FROM rooms " + where;
  return pool_->Use(Retry::Always, [&](PgConnection& c) { return Rows(c.Run(sql.c_str(), params, PGRES_TUPLES_OK)); });
}

int PostgresRoomStore::Change(Retry retry, const char* sql, const std::vector<std::string>& params) {
  return pool_->Use(retry, [&](PgConnection& c) {
    auto r = c.Run(sql, params, PGRES_COMMAND_OK);
    // PQcmdTuples gives the affected rows as text, for example "1", and an empty string for
    // commands without a count, which atoi turns into 0.
    return std::atoi(PQcmdTuples(r.get()));
  });
}

// True when the row went in. A clash on either id or code inserts nothing and gives false. The
// version starts at 1 whatever row.version holds, and arrived takes its column default, false.
bool PostgresRoomStore::Insert(const RoomRow& row) {
  const RoomIndex& x = row.index;
  // Run twice, the second insert would find the first and answer "taken".
  return pool_->Use(Retry::IfNotRun, [&](PgConnection& c) {
    // An unset slot is bound as an empty string and NULLIF stores it as NULL, so a slot set to an
    // empty string reads back as unset.
    auto r = c.Run(
        "INSERT INTO rooms (id, code, node, listed, created, version, record, host, open, free, slot1, slot2) "
        "VALUES ($1, $2, $3, $4::boolean, $5::bigint, 1, $6, $7, $8::boolean, $9::integer, "
        "NULLIF($10, ''), NULLIF($11, '')) ON CONFLICT DO NOTHING",
        {row.id, row.code, row.node, Bool(x.listed), std::to_string(row.created), row.record, x.host, Bool(x.open),
         std::to_string(x.freeSlots), x.slot1.value_or(""), x.slot2.value_or("")},
        PGRES_COMMAND_OK);
    return std::atoi(PQcmdTuples(r.get())) == 1;
  });
}

std::optional<RoomRow> PostgresRoomStore::Find(const std::string& id) {
  // The id is the primary key, so there is at most one row; the UNIQUE code gives FindByCode the
  // same guarantee.
  auto rows = Select("WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<RoomRow> PostgresRoomStore::FindByCode(const std::string& code) {
  auto rows = Select("WHERE code = $1", {code});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<RoomRow> PostgresRoomStore::Search(const RoomSearch& q) {
  std::vector<std::string> params;
  // Stores a value and returns its placeholder, so numbers follow the order of the calls. With
  // slot2 and minFreeSlots set but not slot1, slot2 is $1, free is $2 and the limit is $3.
  auto param = [&](std::string value) {
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size());
  };
  // These fragments are fixed text and the search values go through param. Asking for open rooms
  // replaces the listed test instead of adding to it. Ending the order with id keeps rooms created
  // in the same millisecond in a steady order.
  std::string where = q.openOnly ? "WHERE open" : "WHERE listed";
  if (q.slot1) where += " AND slot1 = " + param(*q.slot1);
  if (q.slot2) where += " AND slot2 = " + param(*q.slot2);
  if (q.minFreeSlots > 0) where += " AND free >= " + param(std::to_string(q.minFreeSlots)) + "::integer";
  where += q.fullestFirst ? " ORDER BY free, created, id" : " ORDER BY created, id";
  where += " LIMIT " + param(std::to_string(q.limit)) + "::integer";
  return Select(where, params);
}

int PostgresRoomStore::CountHosted(const std::string& playerId) {
  return pool_->Use(Retry::Always, [&](PgConnection& c) {
    auto r = c.Run("SELECT count(*) FROM rooms WHERE host = $1", {playerId}, PGRES_TUPLES_OK);
    return std::atoi(PQgetvalue(r.get(), 0, 0));
  });
}

// Writes only if the row still has the version the caller read. If two callers both read version
// 4, the first moves it to 5 and the second matches no row and gets false. A room that has been
// removed gives false as well.
bool PostgresRoomStore::Replace(const std::string& id, std::int64_t version, const RoomIndex& x,
                                const std::string& record) {
  // Run twice, the second finds the version moved on and answers "changed", as a lost race does.
  return Change(Retry::Always,
                "UPDATE rooms SET version = version + 1, record = $3, host = $4, listed = $5::boolean, "
                "open = $6::boolean, free = $7::integer, slot1 = NULLIF($8, ''), slot2 = NULLIF($9, '') "
                "WHERE id = $1 AND version = $2::bigint",
                {id, std::to_string(version), record, x.host, Bool(x.listed), Bool(x.open), std::to_string(x.freeSlots),
                 x.slot1.value_or(""), x.slot2.value_or("")}) == 1;
}

void PostgresRoomStore::MarkHostArrived(const std::string& id) {
  // The NOT arrived test leaves an already marked row unwritten. The version stays as it is, so a
  // Replace under way is not turned away by this.
  Change(Retry::Always, "UPDATE rooms SET arrived = true WHERE id = $1 AND NOT arrived", {id});
}

std::vector<RoomRow> PostgresRoomStore::RemoveUnarrived(const std::string& node, std::int64_t createdBeforeMs) {
  // Deleting and reading in one statement means the rows returned are exactly those removed; a
  // host marked as arrived in between keeps its room.
  std::string sql =
      std::string("DELETE FROM rooms WHERE node = $1 AND NOT arrived AND created < $2::bigint RETURNING ") + kColumns;
  return pool_->Use(Retry::Always, [&](PgConnection& c) {
    return Rows(c.Run(sql.c_str(), {node, std::to_string(createdBeforeMs)}, PGRES_TUPLES_OK));
  });
}

bool PostgresRoomStore::Remove(const std::string& id) {
  return Change(Retry::Always, "DELETE FROM rooms WHERE id = $1", {id}) == 1;
}

int PostgresRoomStore::RemoveNode(const std::string& node) {
  return Change(Retry::Always, "DELETE FROM rooms WHERE node = $1", {node});
}

// The first beat inserts the node's row and later ones overwrite its time, so a node has one row.
void PostgresRoomStore::Heartbeat(const std::string& node, std::int64_t nowMs) {
  Change(
      Retry::Always,
      "INSERT INTO nodes (node, heard) VALUES ($1, $2::bigint) ON CONFLICT (node) DO UPDATE SET heard = EXCLUDED.heard",
      {node, std::to_string(nowMs)});
}

// Returns the number of rooms dropped, not of nodes, because the count comes from the outer
// DELETE. Rooms whose node has no row in nodes are left alone.
int PostgresRoomStore::RemoveSilentNodes(std::int64_t heardBeforeMs) {
  // One statement: a node heard in between keeps both its row and its rooms.
  return Change(Retry::Always,
                "WITH silent AS (DELETE FROM nodes WHERE heard < $1::bigint RETURNING node) "
                "DELETE FROM rooms WHERE node IN (SELECT node FROM silent)",
                {std::to_string(heardBeforeMs)});
}

}  // namespace hummbox::server::rooms
