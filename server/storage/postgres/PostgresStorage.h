// PostgresStorage: players and records in a PostgreSQL database that several server nodes share,
// on the node's connection pool (PgPool). Records are kept as TEXT (not jsonb, which would
// reorder members); every statement has its values bound as parameters. A save takes a lock of
// its player, so two saves of one player cannot together pass the quota.
//
// Needs: server/storage/postgres (PgPool).
#pragma once

#include <memory>
#include <string>

#include "server/storage/Storage.h"
#include "server/storage/postgres/PgPool.h"

namespace hummbox::server::storage {

class PostgresStorage final : public Storage {
 public:
  // Makes the tables when they are missing. Throws StorageError.
  explicit PostgresStorage(std::shared_ptr<PgPool> pool);

  std::optional<PlayerRow> FindPlayerByCredential(const std::string& credentialHash) override;
  std::optional<PlayerRow> FindPlayer(const std::string& playerId) override;
  bool AddPlayer(const std::string& playerId, const std::string& credentialHash, std::int64_t createdUnix) override;
  bool SetPlayerName(const std::string& playerId, const std::string& name) override;
  std::map<std::string, std::string> LoadRecords(const std::string& playerId,
                                                 const std::vector<std::string>& keys) override;
  bool SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records,
                   const RecordQuota& quota) override;
  std::string EngineName() const override { return "postgresql"; }

 private:
  std::optional<PlayerRow> FindPlayerWhere(const char* sql, const std::string& value);

  std::shared_ptr<PgPool> pool_;
};

}  // namespace hummbox::server::storage
