// RoomStore: where the room service keeps its directory of live rooms — one row per room with
// its code, the node whose relay serves it, a version and the room's record (JSON text). Every
// change of a room is a compare-and-set on its version, so two nodes (or threads) that race for
// the last seat cannot both win. Two engines, one shared test suite: SqliteRoomStore for one node,
// PostgresRoomStore for several nodes sharing one database. A failure of the database itself is
// a storage::StorageError.
//
// Beside the record, a row keeps what searches select on (RoomIndex), in indexed columns, so a
// search reads one bounded page whatever the number of rooms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace hummbox::server::rooms {

// What searches select a room by, taken from its record at each change.
struct RoomIndex {
  std::string host;                  // the host's player id
  bool listed = false;               // searches may see it (not private)
  bool open = false;                 // a quick match may seat a player: listed, unlocked, no password
  int freeSlots = 0;                 // seats left
  std::optional<std::string> slot1;  // the values of indexed text slots 1 and 2, if set
  std::optional<std::string> slot2;
};

struct RoomRow {
  std::string id;
  std::string code;  // unique among live rooms
  std::string node;  // the node whose relay serves the room
  RoomIndex index;
  std::int64_t created = 0;  // milliseconds; searches prefer older rooms
  std::int64_t version = 0;  // bumped by every change
  std::string record;        // the room's JSON record
  bool hostArrived = false;  // the host has reached the room's relay
};

// One page of a search: each value set must hold.
struct RoomSearch {
  bool openOnly = false;  // only rooms a quick match may seat a player in (else every listed one)
  std::optional<std::string> slot1, slot2;
  int minFreeSlots = 0;
  bool fullestFirst = false;  // fewest free seats first, then oldest (else oldest first)
  int limit = 50;
};

class RoomStore {
 public:
  virtual ~RoomStore() = default;

  // Adds a room at version 1; false when its id or its code is taken.
  virtual bool Insert(const RoomRow& row) = 0;
  virtual std::optional<RoomRow> Find(const std::string& id) = 0;
  virtual std::optional<RoomRow> FindByCode(const std::string& code) = 0;
  // At most `search.limit` rooms that pass `search`, in its order.
  virtual std::vector<RoomRow> Search(const RoomSearch& search) = 0;
  // How many rooms `playerId` hosts.
  virtual int CountHosted(const std::string& playerId) = 0;
  // Replaces the room's record and index when it still stands at `version` (which then goes
  // up by one); false when it has changed or is gone.
  virtual bool Replace(const std::string& id, std::int64_t version, const RoomIndex& index,
                       const std::string& record) = 0;
  // Notes that the room's host has reached its relay (the version stays).
  virtual void MarkHostArrived(const std::string& id) = 0;
  // Removes the rooms of `node` created before `createdBeforeMs` whose host never reached the
  // relay; the removed rows (id and index).
  virtual std::vector<RoomRow> RemoveUnarrived(const std::string& node, std::int64_t createdBeforeMs) = 0;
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
