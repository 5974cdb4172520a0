#include "server/rooms/PostgresRoomStore.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "server/storage/postgres/PgQuery.h"

namespace hummbox::server::rooms {
namespace {

using storage::StorageError;
using Result = storage::PgResult;

constexpr const char* kSchema = R"sql(
SET client_min_messages = warning;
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
CREATE INDEX IF NOT EXISTS rooms_listed ON rooms (listed, created);
CREATE TABLE IF NOT EXISTS nodes (
  node TEXT PRIMARY KEY,
  heard BIGINT NOT NULL
);
)sql";

// A connection that broke is reset before it is used again.
Result Run(pg_conn* c, const char* sql, const std::vector<std::string>& params, ExecStatusType expect) {
  if (PQstatus(c) != CONNECTION_OK) PQreset(c);
  if (PQstatus(c) != CONNECTION_OK) storage::PgFail(c, "connection");
  return storage::PgRun(c, sql, params, expect);
}

}  // namespace

PostgresRoomStore::PostgresRoomStore(const std::string& url) {
  conn_ = PQconnectdb(url.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw StorageError("Cannot connect to PostgreSQL: " + message);
  }
  Result begin(PQexec(conn_, "BEGIN"), &PQclear);
  Result schema(PQexec(conn_, kSchema), &PQclear);
  bool ok = schema && PQresultStatus(schema.get()) == PGRES_COMMAND_OK;
  Result end(PQexec(conn_, ok ? "COMMIT" : "ROLLBACK"), &PQclear);
  if (!ok) {
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    throw StorageError("PostgreSQL room schema set-up failed: " + message);
  }
}

PostgresRoomStore::~PostgresRoomStore() {
  PQfinish(conn_);
}

std::vector<RoomRow> PostgresRoomStore::Select(const char* where, const std::vector<std::string>& params) {
  std::string sql = std::string("SELECT id, code, node, listed, created, version, record FROM rooms ") + where;
  std::lock_guard lock(mutex_);
  auto r = Run(conn_, sql.c_str(), params, PGRES_TUPLES_OK);
  std::vector<RoomRow> out;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    auto text = [&](int col) { return std::string(PQgetvalue(r.get(), i, col), PQgetlength(r.get(), i, col)); };
    out.push_back({text(0), text(1), text(2), text(3) == "t", std::strtoll(PQgetvalue(r.get(), i, 4), nullptr, 10),
                   std::strtoll(PQgetvalue(r.get(), i, 5), nullptr, 10), text(6)});
  }
  return out;
}

int PostgresRoomStore::Change(const char* sql, const std::vector<std::string>& params) {
  std::lock_guard lock(mutex_);
  auto r = Run(conn_, sql, params, PGRES_COMMAND_OK);
  return std::atoi(PQcmdTuples(r.get()));
}

bool PostgresRoomStore::Insert(const RoomRow& row) {
  return Change(
             "INSERT INTO rooms (id, code, node, listed, created, version, record) "
             "VALUES ($1, $2, $3, $4, $5, 1, $6) ON CONFLICT DO NOTHING",
             {row.id, row.code, row.node, row.listed ? "true" : "false", std::to_string(row.created), row.record}) == 1;
}

std::optional<RoomRow> PostgresRoomStore::Find(const std::string& id) {
  auto rows = Select("WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<RoomRow> PostgresRoomStore::FindByCode(const std::string& code) {
  auto rows = Select("WHERE code = $1", {code});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<RoomRow> PostgresRoomStore::Listed() {
  return Select("WHERE listed ORDER BY created, id", {});
}

bool PostgresRoomStore::Replace(const std::string& id, std::int64_t version, bool listed, const std::string& record) {
  return Change("UPDATE rooms SET version = version + 1, listed = $3, record = $4 WHERE id = $1 AND version = $2",
                {id, std::to_string(version), listed ? "true" : "false", record}) == 1;
}

bool PostgresRoomStore::Remove(const std::string& id) {
  return Change("DELETE FROM rooms WHERE id = $1", {id}) == 1;
}

int PostgresRoomStore::RemoveNode(const std::string& node) {
  return Change("DELETE FROM rooms WHERE node = $1", {node});
}

void PostgresRoomStore::Heartbeat(const std::string& node, std::int64_t nowMs) {
  Change("INSERT INTO nodes (node, heard) VALUES ($1, $2) ON CONFLICT (node) DO UPDATE SET heard = EXCLUDED.heard",
         {node, std::to_string(nowMs)});
}

int PostgresRoomStore::RemoveSilentNodes(std::int64_t heardBeforeMs) {
  // One statement: a node heard in between keeps both its row and its rooms.
  return Change(
      "WITH silent AS (DELETE FROM nodes WHERE heard < $1 RETURNING node) "
      "DELETE FROM rooms WHERE node IN (SELECT node FROM silent)",
      {std::to_string(heardBeforeMs)});
}

}  // namespace hummbox::server::rooms
