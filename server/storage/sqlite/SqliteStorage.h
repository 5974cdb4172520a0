// SqliteStorage: players and records in one SQLite file (WAL journal), or in memory for tests.
// One connection behind a mutex: the server's threads take turns, which is what SQLite does
// with writers anyway. synchronous=NORMAL in WAL mode keeps every committed save through a
// crash of the process (kill -9), but not through a crash of the operating system or a power
// cut, which may lose the commits since the last checkpoint: an fsync per save would cost about
// ten times the save rate on a common disk. A node that must keep every answered save through
// those runs on PostgreSQL.
//
// Needs: libsqlite3.
#pragma once

#include <filesystem>
#include <mutex>

#include "server/storage/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hummbox::server::storage {

class SqliteStorage final : public Storage {
 public:
  // ":memory:" keeps everything in memory; any other path is a file (its folder is made).
  explicit SqliteStorage(const std::filesystem::path& file);
  ~SqliteStorage() override;

  std::optional<PlayerRow> FindPlayerByCredential(const std::string& credentialHash) override;
  std::optional<PlayerRow> FindPlayer(const std::string& playerId) override;
  bool AddPlayer(const std::string& playerId, const std::string& credentialHash, std::int64_t createdUnix) override;
  bool SetPlayerName(const std::string& playerId, const std::string& name) override;
  std::map<std::string, std::string> LoadRecords(const std::string& playerId,
                                                 const std::vector<std::string>& keys) override;
  bool SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records,
                   const RecordQuota& quota) override;
  void Flush() override;
  std::string EngineName() const override { return "sqlite"; }

 private:
  void Close();
  void Exec(const char* sql);
  std::optional<PlayerRow> FindPlayerWhere(sqlite3_stmt* stmt, const std::string& value);
  [[noreturn]] void Fail(const char* what);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* byCredential_ = nullptr;
  sqlite3_stmt* byId_ = nullptr;
  sqlite3_stmt* insertPlayer_ = nullptr;
  sqlite3_stmt* setName_ = nullptr;
  sqlite3_stmt* loadRecord_ = nullptr;
  sqlite3_stmt* saveRecord_ = nullptr;
  sqlite3_stmt* usage_ = nullptr;
};

}  // namespace hummbox::server::storage
