// PostgresStorage: players and records in a PostgreSQL database that several server nodes share.
// A small pool of libpq connections, one per concurrent request; records are kept as TEXT (not
// jsonb, which would reorder members); every statement has its values bound as parameters.
// A connection that broke is reset on its next use.
//
// Needs: libpq.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

struct pg_conn;

namespace hummbox::server::storage {

class PostgresStorage final : public Storage {
 public:
  // `url` is a libpq connection URL; it may hold a password, so it is never logged or thrown.
  PostgresStorage(const std::string& url, int connections);
  ~PostgresStorage() override;

  std::optional<PlayerRow> FindPlayerByCredential(const std::string& credentialHash) override;
  std::optional<PlayerRow> FindPlayer(const std::string& playerId) override;
  bool AddPlayer(const std::string& playerId, const std::string& credentialHash, std::int64_t createdUnix) override;
  bool SetPlayerName(const std::string& playerId, const std::string& name) override;
  std::map<std::string, std::string> LoadRecords(const std::string& playerId,
                                                 const std::vector<std::string>& keys) override;
  void SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records) override;
  std::string EngineName() const override { return "postgresql"; }

 private:
  class Lease;
  std::optional<PlayerRow> FindPlayerWhere(const char* sql, const std::string& value);

  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<pg_conn*> idle_;
  std::vector<pg_conn*> all_;
};

}  // namespace hummbox::server::storage
