// RoomStore: where the room service keeps its directory of live rooms — one row per room with
// its code, the node whose relay serves it, a version and the room's record (JSON text). Every
// change of a room is a compare-and-set on its version, so two nodes (or threads) that race for
// the last seat cannot both win. Two engines, one shared test suite: SqliteRoomStore for one node,
// PostgresRoomStore for several nodes sharing one database. A failure of the database itself is
// a storage::StorageError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace hummbox::server::rooms {

struct RoomRow {
  std::string id;
  std::string code;          // unique among live rooms
  std::string node;          // the node whose relay serves the room
  bool listed = false;       // searches may see it (not private)
  std::int64_t created = 0;  // milliseconds; searches prefer older rooms
  std::int64_t version = 0;  // bumped by every change
  std::string record;        // the room's JSON record
};

class RoomStore {
 public:
  virtual ~RoomStore() = default;

  // Adds a room at version 1; false when its id or its code is taken.
  virtual bool Insert(const RoomRow& row) = 0;
  virtual std::optional<RoomRow> Find(const std::string& id) = 0;
  virtual std::optional<RoomRow> FindByCode(const std::string& code) = 0;
  // The listed rooms, oldest first.
  virtual std::vector<RoomRow> Listed() = 0;
  // Replaces the room's record and listing when it still stands at `version` (which then goes
  // up by one); false when it has changed or is gone.
  virtual bool Replace(const std::string& id, std::int64_t version, bool listed, const std::string& record) = 0;
  // False when there was no such room.
  virtual bool Remove(const std::string& id) = 0;
  // Removes every room of `node` (a node that starts again has lost their relays); how many.
  virtual int RemoveNode(const std::string& node) = 0;
  // Notes that `node` is alive at `nowMs` (a row of its own in the directory's nodes table).
  virtual void Heartbeat(const std::string& node, std::int64_t nowMs) = 0;
  // Removes the rooms of every node last heard before `heardBeforeMs`, and those nodes; how many
  // rooms. A node never heard of (its rows only) is left alone.
  virtual int RemoveSilentNodes(std::int64_t heardBeforeMs) = 0;
};

}  // namespace hummbox::server::rooms
