// RoomService: the rooms of the game — create, join by code, quick match (match or create,
// with filters and a search time-out), public search, host-only edits saved atomically, delete,
// leave — over a RoomStore (the room directory, shared by every node on PostgreSQL). Knows
// nothing of HTTP or of the relay's sockets: the routes, the in-process clients and the relay
// call it.
//
// A room is created private and locked, with its creator as host and only member; it is found
// and joined only once its host saves it open. Every room has a code of 6 characters
// (RoomTypes), unique among live rooms. Each member is handed a relay token bound to (room,
// player): the relay admits nobody else. Only the token's SHA-256 is kept, and a password only
// as a salted hash. Every change is a compare-and-set on the room's version, so a seat is never
// given twice and a save changes all or nothing. A refused call throws RoomError and changes
// nothing; a database failure is a storage::StorageError.
//
// Limits: a player hosts at most maxRoomsPerPlayer rooms; a room whose host has not reached the
// relay within hostArrivalSeconds goes at a heartbeat; joins by code that fail spend a budget of
// this node's (GuessBudget), and a locked room answers a joiner as a missing code does; searches
// and quick matches read one page of the directory's indexes (searchPage rooms) at most.
//
// Liveness: the relay reports a host whose link is gone (HostLost: the room is deleted) and a
// member whose link is gone (MemberLost: the seat is freed). Every deletion and departure is
// announced to the Changed listeners, on the thread that made it, after it is stored.
//
// Needs: server/rooms (RoomStore, RoomRecord, RoomLimits), server/common, platform/sessions' room values.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sessions/RoomTypes.h"
#include "server/rooms/GuessBudget.h"
#include "server/rooms/RoomLimits.h"
#include "server/rooms/RoomRecord.h"
#include "server/rooms/RoomStore.h"

namespace hummbox::server::rooms {

struct RoomServiceConfig {
  std::string node = "local";        // this node's name in the room directory (its relay serves its rooms)
  double searchPollSeconds = 0.1;    // how often a quick match looks again while it waits
  RoomLimits limits;                 // what a request may hold
  double heartbeatSeconds = 10;      // how often a node says it is alive in the directory
  double nodeSilenceSeconds = 60;    // a node not heard from this long has died: its rooms go
  int maxRoomsPerPlayer = 3;         // rooms one player may host at once
  double hostArrivalSeconds = 30;    // a room whose host has not reached the relay by then goes
  double failedJoinsPerSecond = 20;  // failed joins by code this node allows, every address together; 0: no limit
  int searchPage = 50;               // rooms a search or one look of a quick match reads at most
  bool Validate(std::string& error) const;
};

// What a caller gets for a room it now belongs to.
struct RoomGrant {
  sessions::RoomSnapshot room;
  std::string relayToken;  // admits this player to the room at the relay; a secret
  std::string node;        // the node whose relay serves the room
  bool isHost = false;
};

struct RoomChange {
  enum class Kind { Deleted, MemberLeft };
  Kind kind = Kind::Deleted;
  std::string roomId, playerId;  // playerId: who left (MemberLeft), the host (Deleted)
};

struct RelayAdmission {
  std::string roomId, playerId;
  bool isHost = false;
  bool roomLocked = false;  // the room is locked now (a grant may be older than the lock)
};

class RoomService {
 public:
  // `nowMs` gives wall-clock milliseconds (room age; a test may step it).
  RoomService(RoomStore& store, RoomServiceConfig config = {}, std::function<std::int64_t()> nowMs = {});

  RoomGrant Create(const std::string& playerId, const sessions::RoomCreateOptions& options);
  RoomGrant JoinByCode(const std::string& playerId, const std::string& code, const sessions::RoomJoinOptions& options);
  // One search: a seat in the best open room that passes the filters, or none.
  std::optional<RoomGrant> TryMatch(const std::string& playerId, const std::vector<sessions::RoomFilter>& filters,
                                    const sessions::RoomJoinOptions& options);
  // Searches until the time-out (waiting with `sleep(seconds)` between searches), then creates
  // from `create` when the options say so, else RoomNotFound.
  RoomGrant MatchOrCreate(const std::string& playerId, const sessions::QuickMatchOptions& match,
                          const sessions::RoomCreateOptions& create, const std::function<void(double)>& sleep);
  // One search of a quick match that has waited `waitedSeconds`, for a caller that waits on a
  // timer of its own: the grant; at the time-out, the room it creates (or RoomNotFound); none
  // while the search goes on (search again after NextSearchIn).
  std::optional<RoomGrant> MatchStep(const std::string& playerId, const sessions::QuickMatchOptions& match,
                                     const sessions::RoomCreateOptions& create, double waitedSeconds);
  double NextSearchIn(const sessions::QuickMatchOptions& match, double waitedSeconds) const;
  // Public rooms that pass the filters, oldest first (locked ones too, marked so), at most a page.
  std::vector<sessions::RoomSummary> Query(const std::vector<sessions::RoomFilter>& filters);

  // The room as `playerId` sees it; RoomNotFound when it is gone or the player is no member.
  sessions::RoomSnapshot Get(const std::string& playerId, const std::string& roomId);
  // Host only (NotHost); RoomNotFound when the room is gone.
  sessions::RoomSnapshot Save(const std::string& playerId, const std::string& roomId,
                              const sessions::RoomChanges& changes);
  void Delete(const std::string& playerId, const std::string& roomId);
  // A member frees its seat; the host's leave deletes the room; a gone room is no failure.
  void Leave(const std::string& playerId, const std::string& roomId);

  // For the relay ---------------------------------------------------------------------------
  // Who a relay token admits to `roomId`, or none. A host admitted has reached its relay.
  std::optional<RelayAdmission> Admit(const std::string& roomId, const std::string& token);
  void HostLost(const std::string& roomId);
  void MemberLost(const std::string& roomId, const std::string& playerId);
  // Drops the rooms this node served before it started (their relays are gone); how many.
  int DropOwnRooms();
  // Says this node is alive, then drops the rooms of nodes silent past nodeSilenceSeconds (they
  // died without starting again) and its own rooms whose host never reached the relay within
  // hostArrivalSeconds; how many. Every heartbeatSeconds.
  int Heartbeat();

  void OnChanged(std::function<void(const RoomChange&)> listener);

  // Renames this node before it serves (once its relay's port is known).
  void SetNode(std::string node) { config_.node = std::move(node); }
  const RoomServiceConfig& config() const { return config_; }
  const RoomLimits& limits() const { return config_.limits; }

 private:
  struct Loaded {
    RoomRow row;
    RoomRecord record;
  };
  std::optional<Loaded> Load(const std::string& roomId);
  bool Store(const Loaded& room);
  // Adds the player to the room (or gives a member a new token); false when the room changed
  // under us. Throws the refusal when the room does not take the player.
  bool TrySeat(Loaded& room, const std::string& playerId, const sessions::RoomJoinOptions& options, bool checkPassword,
               std::string& token);
  RoomGrant Grant(const Loaded& room, const std::string& playerId, std::string token) const;
  std::vector<Loaded> Page(const RoomSearch& search, const std::vector<sessions::RoomFilter>& filters);
  void RemoveRoom(const std::string& roomId, const std::string& hostPlayerId);
  void Announce(const RoomChange& change);

  RoomStore& store_;
  RoomServiceConfig config_;
  std::function<std::int64_t()> nowMs_;
  GuessBudget guesses_;
  std::mutex listenersMutex_;
  std::vector<std::function<void(const RoomChange&)>> listeners_;
};

}  // namespace hummbox::server::rooms
