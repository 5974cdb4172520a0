// PostgresRoomStore: the room directory in a PostgreSQL database that several server nodes
// share, so a code created on one node is found on every other. Runs on the node's connection
// pool (PgPool) like its other stores; every value is bound as a parameter.
//
// Needs: server/storage/postgres (PgPool).
#pragma once

#include <memory>
#include <string>

#include "server/rooms/RoomStore.h"
#include "server/storage/postgres/PgPool.h"

namespace hummbox::server::rooms {

class PostgresRoomStore final : public RoomStore {
 public:
  // Makes (or brings up to date) the directory's tables. Throws StorageError.
  explicit PostgresRoomStore(std::shared_ptr<storage::PgPool> pool);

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
  std::vector<RoomRow> Select(const std::string& where, const std::vector<std::string>& params);
  int Change(storage::PgPool::Retry retry, const char* sql, const std::vector<std::string>& params);

  std::shared_ptr<storage::PgPool> pool_;
};

}  // namespace hummbox::server::rooms
