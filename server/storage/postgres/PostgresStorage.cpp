#include "server/storage/postgres/PostgresStorage.h"

#include <libpq-fe.h>

#include <memory>

#include "server/storage/postgres/PgQuery.h"

namespace hummbox::server::storage {
namespace {

constexpr const char* kSchema = R"sql(
SET client_min_messages = warning;
SELECT pg_advisory_xact_lock(7146524);
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  credential_hash TEXT NOT NULL UNIQUE,
  name TEXT,
  created BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS records (
  player_id TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (player_id, key)
);
)sql";

using Result = PgResult;

[[noreturn]] void Fail(pg_conn* c, const char* what) { PgFail(c, what); }

Result Run(pg_conn* c, const char* sql, const std::vector<std::string>& params, ExecStatusType expect) {
  return PgRun(c, sql, params, expect);
}

}  // namespace

// One pooled connection, given back when the call ends; reset first when it had broken.
class PostgresStorage::Lease {
 public:
  explicit Lease(PostgresStorage& owner) : owner_(owner) {
    std::unique_lock lock(owner_.mutex_);
    owner_.released_.wait(lock, [&] { return !owner_.idle_.empty(); });
    c_ = owner_.idle_.back();
    owner_.idle_.pop_back();
    lock.unlock();
    if (PQstatus(c_) != CONNECTION_OK) PQreset(c_);
    if (PQstatus(c_) != CONNECTION_OK) {
      Release();
      Fail(nullptr, "connection");
    }
  }
  ~Lease() { Release(); }
  pg_conn* get() const { return c_; }

 private:
  void Release() {
    if (!c_) return;
    std::lock_guard lock(owner_.mutex_);
    owner_.idle_.push_back(c_);
    c_ = nullptr;
    owner_.released_.notify_one();
  }
  PostgresStorage& owner_;
  pg_conn* c_ = nullptr;
};

PostgresStorage::PostgresStorage(const std::string& url, int connections) {
  if (connections < 1) connections = 1;
  for (int i = 0; i < connections; ++i) {
    pg_conn* c = PQconnectdb(url.c_str());
    all_.push_back(c);
    if (PQstatus(c) != CONNECTION_OK) {
      std::string message = PQerrorMessage(c);
      for (pg_conn* each : all_) PQfinish(each);
      all_.clear();
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw StorageError("Cannot connect to PostgreSQL: " + message);
    }
    idle_.push_back(c);
  }
  Lease lease(*this);
  Result begin(PQexec(lease.get(), "BEGIN"), &PQclear);
  Result schema(PQexec(lease.get(), kSchema), &PQclear);
  bool ok = schema && PQresultStatus(schema.get()) == PGRES_COMMAND_OK;
  Result end(PQexec(lease.get(), ok ? "COMMIT" : "ROLLBACK"), &PQclear);
  if (!ok) Fail(lease.get(), "schema set-up");
}

PostgresStorage::~PostgresStorage() {
  for (pg_conn* c : all_) PQfinish(c);
}

std::optional<PlayerRow> PostgresStorage::FindPlayerWhere(const char* sql, const std::string& value) {
  Lease lease(*this);
  auto r = Run(lease.get(), sql, {value}, PGRES_TUPLES_OK);
  if (PQntuples(r.get()) == 0) return std::nullopt;
  PlayerRow row{PQgetvalue(r.get(), 0, 0), std::nullopt};
  if (!PQgetisnull(r.get(), 0, 1)) row.name = PQgetvalue(r.get(), 0, 1);
  return row;
}

std::optional<PlayerRow> PostgresStorage::FindPlayerByCredential(const std::string& credentialHash) {
  return FindPlayerWhere("SELECT id, name FROM players WHERE credential_hash = $1", credentialHash);
}

std::optional<PlayerRow> PostgresStorage::FindPlayer(const std::string& playerId) {
  return FindPlayerWhere("SELECT id, name FROM players WHERE id = $1", playerId);
}

bool PostgresStorage::AddPlayer(const std::string& playerId, const std::string& credentialHash,
                                std::int64_t createdUnix) {
  Lease lease(*this);
  auto r =
      Run(lease.get(), "INSERT INTO players (id, credential_hash, created) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
          {playerId, credentialHash, std::to_string(createdUnix)}, PGRES_COMMAND_OK);
  return std::string(PQcmdTuples(r.get())) == "1";
}

bool PostgresStorage::SetPlayerName(const std::string& playerId, const std::string& name) {
  Lease lease(*this);
  auto r = Run(lease.get(), "UPDATE players SET name = $2 WHERE id = $1", {playerId, name}, PGRES_COMMAND_OK);
  return std::string(PQcmdTuples(r.get())) == "1";
}

std::map<std::string, std::string> PostgresStorage::LoadRecords(const std::string& playerId,
                                                                const std::vector<std::string>& keys) {
  std::map<std::string, std::string> out;
  if (keys.empty()) return out;
  // The keys travel as one text array parameter: {"a","b"} with quotes and backslashes escaped.
  std::string array = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) array += ',';
    array += '"';
    for (char ch : keys[i]) {
      if (ch == '"' || ch == '\\') array += '\\';
      array += ch;
    }
    array += '"';
  }
  array += '}';
  Lease lease(*this);
  auto r = Run(lease.get(), "SELECT key, value FROM records WHERE player_id = $1 AND key = ANY($2::text[])",
               {playerId, array}, PGRES_TUPLES_OK);
  for (int i = 0; i < PQntuples(r.get()); ++i)
    out[PQgetvalue(r.get(), i, 0)] = std::string(PQgetvalue(r.get(), i, 1), PQgetlength(r.get(), i, 1));
  return out;
}

void PostgresStorage::SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records) {
  Lease lease(*this);
  pg_conn* c = lease.get();
  Run(c, "BEGIN", {}, PGRES_COMMAND_OK);
  try {
    for (const auto& [key, value] : records)
      Run(c,
          "INSERT INTO records (player_id, key, value) VALUES ($1, $2, $3) "
          "ON CONFLICT (player_id, key) DO UPDATE SET value = EXCLUDED.value",
          {playerId, key, value}, PGRES_COMMAND_OK);
    Run(c, "COMMIT", {}, PGRES_COMMAND_OK);
  } catch (...) {
    Result rollback(PQexec(c, "ROLLBACK"), &PQclear);
    throw;
  }
}

}  // namespace hummbox::server::storage
