// RoomTypes: the values a room carries between the game's room client and the room service —
// creation and join options, indexed properties, search filters, what a member sees of a room,
// and the service's failure codes with their player-safe messages. The client (platform) and
// the server share these, and RoomJson, so both sides agree on every field and text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hummbox::sessions {

// Who sees a property: everyone (searches included), the room's members, or only its owner
// (the host for a room property, the player for a player property).
enum class Visibility { Public, Member, Private };
// The indexed text slots searches filter on.
enum class IndexSlot { None, Slot1, Slot2, Slot3, Slot4, Slot5 };

struct RoomProperty {
  std::string value;
  Visibility visibility = Visibility::Public;
  IndexSlot slot = IndexSlot::None;
  bool operator==(const RoomProperty&) const = default;
};

struct PlayerProperty {
  std::string value;
  Visibility visibility = Visibility::Member;
  bool operator==(const PlayerProperty&) const = default;
};

struct RoomCreateOptions {
  std::string name;                                        // 1 to 64 bytes
  int maxPlayers = 4;                                      // 2 to 4
  bool isLocked = true;                                    // closed to joiners until the host opens it
  bool isPrivate = true;                                   // hidden from searches
  std::optional<std::string> password;                     // 8 to 64 characters
  std::map<std::string, RoomProperty> properties;          // at most 10
  std::map<std::string, PlayerProperty> playerProperties;  // the creator's entry, at most 10
};

struct RoomJoinOptions {
  std::optional<std::string> password;
  std::map<std::string, PlayerProperty> playerProperties;
};

enum class FilterField { Slot1, Slot2, Slot3, Slot4, Slot5, AvailableSlots };
enum class FilterOp { Eq, Ne, Lt, Le, Gt, Ge };

// Slots compare as texts (ordinal), AvailableSlots as a number (`value` is decimal text).
struct RoomFilter {
  FilterField field = FilterField::Slot1;
  FilterOp op = FilterOp::Eq;
  std::string value;
  bool operator==(const RoomFilter&) const = default;
};

struct QuickMatchOptions {
  std::vector<RoomFilter> filters;  // all must hold
  double timeoutSeconds = 1.0;      // how long to search before creating
  bool createIfNotFound = true;
};

// A room as searches list it: public properties only.
struct RoomSummary {
  std::string id, name;
  int maxPlayers = 0, playerCount = 0, availableSlots = 0;
  bool isLocked = false, hasPassword = false;
  std::map<std::string, std::string> publicProperties;
};

struct RoomMember {
  std::string playerId;
  std::map<std::string, PlayerProperty> properties;  // those the viewer may see
};

// A room as one of its members sees it.
struct RoomSnapshot {
  std::string id, code, name, hostPlayerId;
  int maxPlayers = 0;
  bool isLocked = true, isPrivate = true, hasPassword = false;
  std::map<std::string, RoomProperty> properties;  // those the viewer may see
  std::vector<RoomMember> members;                 // the host first, then join order
  int PlayerCount() const { return static_cast<int>(members.size()); }
};

// The host's pending edits: each set field replaces the room's, all in one save.
struct RoomChanges {
  std::optional<bool> isLocked, isPrivate;
  std::map<std::string, RoomProperty> properties;
  bool Empty() const { return !isLocked && !isPrivate && properties.empty(); }
};

enum class RoomErrorCode {
  NotSignedIn,
  RoomNotFound,
  RoomLocked,
  RoomFull,
  WrongPassword,
  InvalidOptions,
  NotHost,
  RelayUnavailable,
  ServiceUnavailable,
  RateLimited,
};

// "room_not_found", the code the service answers with.
const char* RoomErrorName(RoomErrorCode code);
// "Room not found.", shown to players as it stands.
const char* RoomErrorMessage(RoomErrorCode code);
std::optional<RoomErrorCode> RoomErrorFromName(std::string_view name);

// Room codes: 6 characters of this alphabet (no I, O, 0 or 1).
inline constexpr std::string_view kRoomCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kRoomCodeLength = 6;
bool IsRoomCode(std::string_view code);

}  // namespace hummbox::sessions
