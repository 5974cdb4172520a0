/*
 * Each operation hands the pool a lambda that runs its statements on a leased connection, with a
 * retry rule that says whether a second run would do harm. Results are built inside the lambda, so
 * a repeated run starts afresh. Apart from the schema script, only a save opens a transaction; the
 * other operations are single statements.
 */
#include "server/storage/postgres/PostgresStorage.h"

#include <cstdlib>

namespace hummbox::server::storage {
namespace {

// The advisory lock makes nodes that start together create the tables one after another, since two
// concurrent CREATE TABLE IF NOT EXISTS can still collide in PostgreSQL's catalog. The lock and
// the quieter message level both end with the transaction.
constexpr const char* kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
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
COMMIT;
)sql";

using Retry = PgPool::Retry;

std::string Text(const PgResult& r, int row, int column) {
  return std::string(PQgetvalue(r.get(), row, column), static_cast<std::size_t>(PQgetlength(r.get(), row, column)));
}

}  // namespace

PostgresStorage::PostgresStorage(std::shared_ptr<PgPool> pool) : pool_(std::move(pool)) {
  pool_->Use(Retry::Always, [](PgConnection& c) { c.Run(kSchema, {}, PGRES_COMMAND_OK); });
}

// The statement must take one parameter and select id, then name. A NULL name comes back as an
// empty optional, distinct from an empty string.
std::optional<PlayerRow> PostgresStorage::FindPlayerWhere(const char* sql, const std::string& value) {
  return pool_->Use(Retry::Always, [&](PgConnection& c) -> std::optional<PlayerRow> {
    auto r = c.Run(sql, {value}, PGRES_TUPLES_OK);
    if (PQntuples(r.get()) == 0) return std::nullopt;
    PlayerRow row{Text(r, 0, 0), std::nullopt};
    if (!PQgetisnull(r.get(), 0, 1)) row.name = Text(r, 0, 1);
    return row;
  });
}

std::optional<PlayerRow> PostgresStorage::FindPlayerByCredential(const std::string& credentialHash) {
  return FindPlayerWhere("SELECT id, name FROM players WHERE credential_hash = $1", credentialHash);
}

std::optional<PlayerRow> PostgresStorage::FindPlayer(const std::string& playerId) {
  return FindPlayerWhere("SELECT id, name FROM players WHERE id = $1", playerId);
}

bool PostgresStorage::AddPlayer(const std::string& playerId, const std::string& credentialHash,
                                std::int64_t createdUnix) {
  // Run twice, the second insert would find the first and answer "taken".
  return pool_->Use(Retry::IfNotRun, [&](PgConnection& c) {
    auto r =
        c.Run("INSERT INTO players (id, credential_hash, created) VALUES ($1, $2, $3::bigint) ON CONFLICT DO NOTHING",
              {playerId, credentialHash, std::to_string(createdUnix)}, PGRES_COMMAND_OK);
    // A conflict on either the id or the credential hash inserts nothing, so the count is "0" and
    // the answer false.
    return std::string(PQcmdTuples(r.get())) == "1";
  });
}

bool PostgresStorage::SetPlayerName(const std::string& playerId, const std::string& name) {
  return pool_->Use(Retry::Always, [&](PgConnection& c) {
    // PostgreSQL counts matched rows, so setting the same name again still gives "1" and a retry
    // answers alike; an unknown id gives "0".
    auto r = c.Run("UPDATE players SET name = $2 WHERE id = $1", {playerId, name}, PGRES_COMMAND_OK);
    return std::string(PQcmdTuples(r.get())) == "1";
  });
}

std::map<std::string, std::string> PostgresStorage::LoadRecords(const std::string& playerId,
                                                                const std::vector<std::string>& keys) {
  std::map<std::string, std::string> out;
  if (keys.empty()) return out;
  // The keys travel as one text array: {"a","b"} with quotes and backslashes escaped.
  std::string array = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) array += ',';
    array += '"';
    // The keys a"b and c become {"a\"b","c"}. The quotes also keep commas, braces, an empty key
    // and the word NULL from being read as array syntax.
    for (char ch : keys[i]) {
      if (ch == '"' || ch == '\\') array += '\\';
      array += ch;
    }
    array += '"';
  }
  array += '}';
  return pool_->Use(Retry::Always, [&](PgConnection& c) {
    std::map<std::string, std::string> found;
    auto r = c.Run("SELECT key, value FROM records WHERE player_id = $1 AND key = ANY($2::text[])", {playerId, array},
                   PGRES_TUPLES_OK);
    for (int i = 0; i < PQntuples(r.get()); ++i) found[Text(r, i, 0)] = Text(r, i, 1);
    return found;
  });
}

bool PostgresStorage::SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records,
                                  const RecordQuota& quota) {
  // Writing the same values again is harmless, so a broken link is retried.
  return pool_->Use(Retry::Always, [&](PgConnection& c) {
    c.Run("BEGIN", {}, PGRES_COMMAND_OK);
    try {
      // Held until the transaction ends. A second save of the same player waits here and, under
      // PostgreSQL's default isolation, its later statements see what the first committed. Players
      // whose hashes collide merely wait for each other.
      c.Run("SELECT pg_advisory_xact_lock(7146526, hashtext($1))", {playerId}, PGRES_TUPLES_OK);
      for (const auto& [key, value] : records)
        c.Run(
            "INSERT INTO records (player_id, key, value) VALUES ($1, $2, $3) "
            "ON CONFLICT (player_id, key) DO UPDATE SET value = EXCLUDED.value",
            {playerId, key, value}, PGRES_COMMAND_OK);
      // Counted after the writes, so a replaced value weighs only its new size. With maxKeys 100,
      // 99 stored keys and 2 new ones give 101 and the whole save is undone; exactly 100 passes.
      auto use = c.Run("SELECT count(*), coalesce(sum(octet_length(value)), 0) FROM records WHERE player_id = $1",
                       {playerId}, PGRES_TUPLES_OK);
      auto keys = std::strtoull(PQgetvalue(use.get(), 0, 0), nullptr, 10);
      auto bytes = std::strtoull(PQgetvalue(use.get(), 0, 1), nullptr, 10);
      if (keys > quota.maxKeys || bytes > quota.maxBytes) {
        c.RollBack();
        return false;
      }
      c.Run("COMMIT", {}, PGRES_COMMAND_OK);
      return true;
    } catch (const PgConnectionLost&) {
      // No rollback on a lost connection: the pool discards it and may run the whole lambda again.
      // This handler must stay ahead of the general one.
      throw;
    } catch (...) {
      c.RollBack();
      throw;
    }
  });
}

}  // namespace hummbox::server::storage
