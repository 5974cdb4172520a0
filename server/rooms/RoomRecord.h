// RoomRecord: everything the directory keeps of one room — the host, flags, password (salted
// hash only), properties and members, each member with the hash of the relay token that admits
// it — and what each viewer may see of it: a member's snapshot, a search's summary, whether a
// search's filters hold. Stored as JSON text in a RoomRow.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sessions/RoomTypes.h"

namespace hummbox::server::rooms {

struct MemberRecord {
  std::string playerId;
  std::string tokenHash;  // SHA-256 of the member's relay token
  std::map<std::string, sessions::PlayerProperty> properties;
};

struct RoomRecord {
  std::string id, code, name, hostPlayerId;
  int maxPlayers = 0;
  bool isLocked = true, isPrivate = true;
  std::string passwordSalt, passwordHash;  // both empty: no password
  std::map<std::string, sessions::RoomProperty> properties;
  std::vector<MemberRecord> members;  // the host first, then join order

  std::string ToText() const;
  // Throws storage::StorageError for a record that does not read back (a broken database).
  static RoomRecord FromText(const std::string& text);

  bool HasPassword() const { return !passwordHash.empty(); }
  int AvailableSlots() const { return maxPlayers - static_cast<int>(members.size()); }
  MemberRecord* FindMember(const std::string& playerId);
  // The value of the property in an indexed slot, if any.
  std::optional<std::string> SlotValue(sessions::IndexSlot slot) const;
  bool Matches(const std::vector<sessions::RoomFilter>& filters) const;
  // What `viewer` (a member) sees: public and member properties, the host's private ones too.
  sessions::RoomSnapshot ViewFor(const std::string& viewer) const;
  sessions::RoomSummary Summary() const;
};

}  // namespace hummbox::server::rooms
