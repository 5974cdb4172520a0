// PostgresRoomStore: the room directory in a PostgreSQL database that several server nodes
// share, so a code created on one node is found on every other. One connection behind a mutex
// (room calls are short), reset when it broke; every value is bound as a parameter.
//
// Needs: libpq.
#pragma once

#include <mutex>
#include <string>

#include "server/rooms/RoomStore.h"

struct pg_conn;

namespace hummbox::server::rooms {

class PostgresRoomStore final : public RoomStore {
 public:
  // `url` is a libpq connection URL; it may hold a password, so it is never logged or thrown.
  explicit PostgresRoomStore(const std::string& url);
  ~PostgresRoomStore() override;

  bool Insert(const RoomRow& row) override;
  std::optional<RoomRow> Find(const std::string& id) override;
  std::optional<RoomRow> FindByCode(const std::string& code) override;
  std::vector<RoomRow> Listed() override;
  bool Replace(const std::string& id, std::int64_t version, bool listed, const std::string& record) override;
  bool Remove(const std::string& id) override;
  int RemoveNode(const std::string& node) override;
  void Heartbeat(const std::string& node, std::int64_t nowMs) override;
  int RemoveSilentNodes(std::int64_t heardBeforeMs) override;

 private:
  std::vector<RoomRow> Select(const char* where, const std::vector<std::string>& params);
  int Change(const char* sql, const std::vector<std::string>& params);

  std::mutex mutex_;
  pg_conn* conn_ = nullptr;
};

}  // namespace hummbox::server::rooms
