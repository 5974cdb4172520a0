// SqliteRoomStore: the room directory in a SQLite file (beside the server's other tables) or in
// memory. One connection behind a mutex, statements prepared once, values always bound.
//
// Needs: libsqlite3.
#pragma once

#include <filesystem>
#include <mutex>

#include "server/rooms/RoomStore.h"
#include "server/storage/sqlite/SqliteStatement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hummbox::server::rooms {

class SqliteRoomStore final : public RoomStore {
 public:
  // ":memory:" keeps the rooms in memory; any other path is a file.
  explicit SqliteRoomStore(const std::filesystem::path& file);
  ~SqliteRoomStore() override;

  bool Insert(const RoomRow& row) override;
  std::optional<RoomRow> Find(const std::string& id) override;
  std::optional<RoomRow> FindByCode(const std::string& code) override;
  std::vector<RoomRow> Search(const RoomSearch& search) override;
  int CountHosted(const std::string& playerId) override;
  bool Replace(const std::string& id, std::int64_t version, const RoomIndex& index, const std::string& record) override;
  void MarkHostArrived(const std::string& id) override;
  std::vector<RoomRow> RemoveUnarrived(const std::string& node, std::int64_t createdBeforeMs) override;
  bool Remove(const std::string& id) override;
  int RemoveNode(const std::string& node) override;
  void Heartbeat(const std::string& node, std::int64_t nowMs) override;
  int RemoveSilentNodes(std::int64_t heardBeforeMs) override;

 private:
  void Close();
  [[noreturn]] void Fail(const char* what);
  void AddMissingColumns();
  // The rows a statement in use steps through (the caller holds the mutex).
  std::vector<RoomRow> Read(storage::SqliteStatement& s);
  std::vector<RoomRow> Rows(sqlite3_stmt* stmt, const std::string& value);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* byId_ = nullptr;
  sqlite3_stmt* byCode_ = nullptr;
  sqlite3_stmt* countHosted_ = nullptr;
  sqlite3_stmt* replace_ = nullptr;
  sqlite3_stmt* markArrived_ = nullptr;
  sqlite3_stmt* removeUnarrived_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* removeNode_ = nullptr;
  sqlite3_stmt* heartbeat_ = nullptr;
  sqlite3_stmt* removeSilentRooms_ = nullptr;
  sqlite3_stmt* removeSilentNodes_ = nullptr;
};

}  // namespace hummbox::server::rooms
