/*
 * Converts a room to and from its stored JSON text, tests it against search filters and copies out
 * what a given reader may see. ToText and FromText must agree key for key, since a key that one
 * writes and the other misses is lost or makes the record unreadable. Matches gets its operands
 * from SlotValue and from the free seats, which are counted from the member list rather than
 * stored. The views are copies, so changing one does not touch the record.
 */
#include "server/rooms/RoomRecord.h"

#include <charconv>

#include "platform/sessions/RoomJson.h"
#include "server/storage/Storage.h"

namespace hummbox::server::rooms {

using nlohmann::json;
using sessions::Visibility;

// The text holds the token hashes and the password's salt and hash, so it is for the directory;
// players get ViewFor or Summary. dump() throws on a string that is not valid UTF-8.
std::string RoomRecord::ToText() const {
  json ms = json::array();
  for (const auto& m : members)
    ms.push_back(
        {{"playerId", m.playerId}, {"tokenHash", m.tokenHash}, {"properties", sessions::ToJson(m.properties)}});
  return json{{"id", id},
              {"code", code},
              {"name", name},
              {"hostPlayerId", hostPlayerId},
              {"maxPlayers", maxPlayers},
              {"isLocked", isLocked},
              {"isPrivate", isPrivate},
              {"passwordSalt", passwordSalt},
              {"passwordHash", passwordHash},
              {"properties", sessions::ToJson(properties)},
              {"members", ms}}
      .dump();
}

// parse, at() and get() throw on broken text, a missing key or a wrong type, and all of it becomes
// one StorageError. A key newly required here would therefore make records stored without it
// unreadable; unknown keys are ignored.
RoomRecord RoomRecord::FromText(const std::string& text) {
  try {
    json j = json::parse(text);
    RoomRecord r;
    r.id = j.at("id").get<std::string>();
    r.code = j.at("code").get<std::string>();
    r.name = j.at("name").get<std::string>();
    r.hostPlayerId = j.at("hostPlayerId").get<std::string>();
    r.maxPlayers = j.at("maxPlayers").get<int>();
    r.isLocked = j.at("isLocked").get<bool>();
    r.isPrivate = j.at("isPrivate").get<bool>();
    r.passwordSalt = j.at("passwordSalt").get<std::string>();
    r.passwordHash = j.at("passwordHash").get<std::string>();
    r.properties = sessions::RoomPropertiesFromJson(j.at("properties"));
    for (const auto& m : j.at("members"))
      r.members.push_back({m.at("playerId").get<std::string>(), m.at("tokenHash").get<std::string>(),
                           sessions::PlayerPropertiesFromJson(m.at("properties"))});
    return r;
  } catch (const std::exception&) {
    throw storage::StorageError("A room record in the directory does not read back.");
  }
}

// The pointer goes into the members vector, so adding or erasing a member makes it invalid.
MemberRecord* RoomRecord::FindMember(const std::string& playerId) {
  for (auto& m : members)
    if (m.playerId == playerId) return &m;
  return nullptr;
}

std::optional<std::string> RoomRecord::SlotValue(sessions::IndexSlot slot) const {
  // With one property per slot, the first hit is the only one. An empty value comes back as an
  // empty string, which is not the same as no property.
  for (const auto& [key, p] : properties)
    if (p.slot == slot) return p.value;
  return std::nullopt;
}

bool RoomRecord::Matches(const std::vector<sessions::RoomFilter>& filters) const {
  using sessions::FilterOp;
  // Every filter must hold, so the first failure decides, and an empty list matches any room.
  for (const auto& f : filters) {
    int order = 0;
    if (f.field == sessions::FilterField::AvailableSlots) {
      int wanted = 0;
      std::from_chars(f.value.data(), f.value.data() + f.value.size(), wanted);
      int have = AvailableSlots();
      // With 8 places and 5 members, have is 3: a filter of "2" gives order 1, so Gt, Ge and Ne
      // hold.
      order = have < wanted ? -1 : have > wanted ? 1 : 0;
    } else {
      // FilterField::Slot1..Slot5 line up with IndexSlot::Slot1..Slot5.
      auto slot = static_cast<sessions::IndexSlot>(static_cast<int>(f.field) + 1);
      auto value = SlotValue(slot);
      // A room without that slot fails every comparison but "not equal".
      if (!value) {
        if (f.op != FilterOp::Ne) return false;
        continue;
      }
      // Slot values compare as text, byte by byte: "10" sorts before "9", while "09" sorts before
      // "10". Numbers meant for ordering need equal widths.
      int c = value->compare(f.value);
      order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    bool holds = false;
    switch (f.op) {
      case FilterOp::Eq:
        holds = order == 0;
        break;
      case FilterOp::Ne:
        holds = order != 0;
        break;
      case FilterOp::Lt:
        holds = order < 0;
        break;
      case FilterOp::Le:
        holds = order <= 0;
        break;
      case FilterOp::Gt:
        holds = order > 0;
        break;
      case FilterOp::Ge:
        holds = order >= 0;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Does not check that the viewer belongs to the room; callers do that first. A private room
// property goes to the host alone, a private member property to that member alone, not even to the
// host. Hashes and salt are left out, and hasPassword stands in for them.
sessions::RoomSnapshot RoomRecord::ViewFor(const std::string& viewer) const {
  sessions::RoomSnapshot s;
  s.id = id;
  s.code = code;
  s.name = name;
  s.hostPlayerId = hostPlayerId;
  s.maxPlayers = maxPlayers;
  s.isLocked = isLocked;
  s.isPrivate = isPrivate;
  s.hasPassword = HasPassword();
  bool isHost = viewer == hostPlayerId;
  for (const auto& [key, p] : properties)
    if (p.visibility != Visibility::Private || isHost) s.properties.emplace(key, p);
  for (const auto& m : members) {
    sessions::RoomMember out{m.playerId, {}};
    for (const auto& [key, p] : m.properties)
      if (p.visibility != Visibility::Private || m.playerId == viewer) out.properties.emplace(key, p);
    s.members.push_back(std::move(out));
  }
  return s;
}

// Unlike ViewFor, this keeps only Public properties and sets neither the room's code nor its
// members, because readers of a search are not in the room.
sessions::RoomSummary RoomRecord::Summary() const {
  sessions::RoomSummary s;
  s.id = id;
  s.name = name;
  s.maxPlayers = maxPlayers;
  s.playerCount = static_cast<int>(members.size());
  s.availableSlots = AvailableSlots();
  s.isLocked = isLocked;
  s.hasPassword = HasPassword();
  for (const auto& [key, p] : properties)
    if (p.visibility == Visibility::Public) s.publicProperties[key] = p.value;
  return s;
}

}  // namespace hummbox::server::rooms
