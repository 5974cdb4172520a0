/*
 * Turns room values into JSON and back through name tables and small field readers. Writers build
 * the JSON directly; the larger readers first let Object refuse unknown members, then pull fields
 * through Text, Flag, Integer and the like, which end in Bad on a wrong type. Readers call one
 * another, so a bad property inside a create request throws out of the whole read and no
 * half-filled value is returned. Only form is checked: the limits stated in RoomTypes, such as 2
 * to 4 players, are not applied here.
 */
#include "platform/sessions/RoomJson.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace hummbox::sessions {
namespace {

using nlohmann::json;

// Position in these tables is the enumerator's value, so order and length must follow the enums in
// RoomTypes.h. kSlot starts with "none" and kField does not: "slot2" is index 2 in one and 1 in
// the other, so the two cannot stand in for each other.
constexpr std::array<const char*, 3> kVisibility{"public", "member", "private"};
constexpr std::array<const char*, 6> kSlot{"none", "slot1", "slot2", "slot3", "slot4", "slot5"};
constexpr std::array<const char*, 6> kField{"slot1", "slot2", "slot3", "slot4", "slot5", "availableSlots"};
constexpr std::array<const char*, 6> kOp{"eq", "ne", "lt", "le", "gt", "ge"};

// Being noreturn lets callers use a pointer straight after their check, and lets EnumOf end
// without a return.
[[noreturn]] void Bad(const std::string& what) {
  throw RoomJsonError("bad room field: " + what);
}

// The index is not checked, so value must be a declared enumerator.
template <class E, std::size_t N>
const char* NameOf(E value, const std::array<const char*, N>& names) {
  return names[static_cast<std::size_t>(value)];
}

// The match is exact and case-sensitive, and the index found is cast back to the enum: "le" at
// index 3 of kOp gives FilterOp::Le.
template <class E, std::size_t N>
E EnumOf(const json& j, const std::array<const char*, N>& names, const char* field) {
  if (!j.is_string()) Bad(field);
  for (std::size_t i = 0; i < N; ++i)
    if (j.get_ref<const std::string&>() == names[i]) return static_cast<E>(i);
  Bad(field);
}

// An object whose members are all among `allowed`.
const json& Object(const json& j, const char* what, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) Bad(what);
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (!known) Bad(std::string(what) + "." + it.key());
  }
  // Handing back the same object lets the check sit inside an expression. Absent members are not
  // noticed here but by the field readers.
  return j;
}

// The pointer reaches into j and is good only while j lives unchanged. Null means the key is
// absent, which differs from a member holding a JSON null.
const json* Member(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

std::string Text(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || !m->is_string()) Bad(key);
  return m->get<std::string>();
}

// A JSON null counts as absent here, whereas Flag refuses it.
std::optional<std::string> OptionalText(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || m->is_null()) return std::nullopt;
  if (!m->is_string()) Bad(key);
  return m->get<std::string>();
}

// The fallback covers only a missing member; a null or the text "true" is refused.
bool Flag(const json& j, const char* key, bool fallback) {
  const json* m = Member(j, key);
  if (!m) return fallback;
  if (!m->is_boolean()) Bad(key);
  return m->get<bool>();
}

// Has no fallback, so ChangesFromJson can tell a flag that was not given from one set to false.
std::optional<bool> OptionalFlag(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || m->is_null()) return std::nullopt;
  if (!m->is_boolean()) Bad(key);
  return m->get<bool>();
}

// A float is refused even when whole: 4 passes, 4.0 does not. The bound, inclusive at both ends,
// keeps the cast to int from losing anything.
int Integer(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || !m->is_number_integer()) Bad(key);
  auto v = m->get<std::int64_t>();
  if (v < -1000000 || v > 1000000) Bad(key);
  return static_cast<int>(v);
}

// Returns a reference to the member or to fallback, so fallback must outlive its use, as the
// constants below do; a temporary would dangle. An explicit null is a present member and goes on
// to the caller's type check, which refuses it.
const json& Sub(const json& j, const char* key, const json& fallback) {
  const json* m = Member(j, key);
  return m ? *m : fallback;
}

const json kEmptyObject = json::object();
const json kEmptyArray = json::array();

}  // namespace

json ToJson(const std::map<std::string, RoomProperty>& properties) {
  // Starting from an object makes an empty map come out as {}. A default json would be null, which
  // RoomPropertiesFromJson refuses.
  json out = json::object();
  for (const auto& [key, p] : properties)
    out[key] = {{"value", p.value}, {"visibility", NameOf(p.visibility, kVisibility)}, {"slot", NameOf(p.slot, kSlot)}};
  return out;
}

json ToJson(const std::map<std::string, PlayerProperty>& properties) {
  json out = json::object();
  for (const auto& [key, p] : properties)
    out[key] = {{"value", p.value}, {"visibility", NameOf(p.visibility, kVisibility)}};
  return out;
}

std::map<std::string, RoomProperty> RoomPropertiesFromJson(const json& j) {
  std::map<std::string, RoomProperty> out;
  if (!j.is_object()) Bad("properties");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const json& p = Object(it.value(), "property", {"value", "visibility", "slot"});
    RoomProperty prop;
    prop.value = Text(p, "value");
    // Without these two members the struct's defaults stay: {"value":"x"} reads as Public with
    // slot None.
    if (const json* v = Member(p, "visibility")) prop.visibility = EnumOf<Visibility>(*v, kVisibility, "visibility");
    if (const json* s = Member(p, "slot")) prop.slot = EnumOf<IndexSlot>(*s, kSlot, "slot");
    out.emplace(it.key(), std::move(prop));
  }
  return out;
}

std::map<std::string, PlayerProperty> PlayerPropertiesFromJson(const json& j) {
  std::map<std::string, PlayerProperty> out;
  if (!j.is_object()) Bad("playerProperties");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const json& p = Object(it.value(), "playerProperty", {"value", "visibility"});
    PlayerProperty prop;
    prop.value = Text(p, "value");
    // The default kept here is Member, not Public as for a room property.
    if (const json* v = Member(p, "visibility")) prop.visibility = EnumOf<Visibility>(*v, kVisibility, "visibility");
    out.emplace(it.key(), std::move(prop));
  }
  return out;
}

json ToJson(const RoomCreateOptions& o) {
  json out = {{"name", o.name},
              {"maxPlayers", o.maxPlayers},
              {"isLocked", o.isLocked},
              {"isPrivate", o.isPrivate},
              {"properties", ToJson(o.properties)},
              {"playerProperties", ToJson(o.playerProperties)}};
  if (o.password) out["password"] = *o.password;
  return out;
}

RoomCreateOptions CreateOptionsFromJson(const json& j) {
  Object(j, "create", {"name", "maxPlayers", "isLocked", "isPrivate", "password", "properties", "playerProperties"});
  RoomCreateOptions o;
  o.name = Text(j, "name");
  o.maxPlayers = Integer(j, "maxPlayers");
  // A request that leaves the flags out gets a locked, private room.
  o.isLocked = Flag(j, "isLocked", true);
  o.isPrivate = Flag(j, "isPrivate", true);
  o.password = OptionalText(j, "password");
  o.properties = RoomPropertiesFromJson(Sub(j, "properties", kEmptyObject));
  o.playerProperties = PlayerPropertiesFromJson(Sub(j, "playerProperties", kEmptyObject));
  return o;
}

json ToJson(const RoomJoinOptions& o) {
  json out = {{"playerProperties", ToJson(o.playerProperties)}};
  if (o.password) out["password"] = *o.password;
  return out;
}

// Both members are optional, so {} reads as a join without a password.
RoomJoinOptions JoinOptionsFromJson(const json& j) {
  Object(j, "join", {"password", "playerProperties"});
  RoomJoinOptions o;
  o.password = OptionalText(j, "password");
  o.playerProperties = PlayerPropertiesFromJson(Sub(j, "playerProperties", kEmptyObject));
  return o;
}

json ToJson(const std::vector<RoomFilter>& filters) {
  json out = json::array();
  for (const auto& f : filters)
    out.push_back({{"field", NameOf(f.field, kField)}, {"op", NameOf(f.op, kOp)}, {"value", f.value}});
  return out;
}

// The value must be text even for availableSlots: "2" passes, the number 2 does not. One bad
// filter refuses the whole list.
std::vector<RoomFilter> FiltersFromJson(const json& j) {
  if (!j.is_array()) Bad("filters");
  std::vector<RoomFilter> out;
  for (const auto& f : j) {
    Object(f, "filter", {"field", "op", "value"});
    const json* field = Member(f, "field");
    const json* op = Member(f, "op");
    if (!field || !op) Bad("filter");
    out.push_back({EnumOf<FilterField>(*field, kField, "field"), EnumOf<FilterOp>(*op, kOp, "op"), Text(f, "value")});
  }
  return out;
}

json ToJson(const QuickMatchOptions& o) {
  return {
      {"filters", ToJson(o.filters)}, {"timeoutSeconds", o.timeoutSeconds}, {"createIfNotFound", o.createIfNotFound}};
}

QuickMatchOptions QuickMatchFromJson(const json& j) {
  Object(j, "match", {"filters", "timeoutSeconds", "createIfNotFound"});
  QuickMatchOptions o;
  o.filters = FiltersFromJson(Sub(j, "filters", kEmptyArray));
  // When absent, the default of 1.0 stays. Integers and fractions pass; NaN and infinity, which a
  // json value can hold in memory, do not.
  if (const json* t = Member(j, "timeoutSeconds")) {
    if (!t->is_number() || !std::isfinite(t->get<double>())) Bad("timeoutSeconds");
    o.timeoutSeconds = t->get<double>();
  }
  o.createIfNotFound = Flag(j, "createIfNotFound", true);
  return o;
}

json ToJson(const RoomChanges& c) {
  json out = {{"properties", ToJson(c.properties)}};
  // A flag is written whenever it is set, even to false, so the reader can tell "unlock the room"
  // from "leave the lock alone".
  if (c.isLocked) out["isLocked"] = *c.isLocked;
  if (c.isPrivate) out["isPrivate"] = *c.isPrivate;
  return out;
}

RoomChanges ChangesFromJson(const json& j) {
  Object(j, "changes", {"isLocked", "isPrivate", "properties"});
  RoomChanges c;
  c.isLocked = OptionalFlag(j, "isLocked");
  c.isPrivate = OptionalFlag(j, "isPrivate");
  c.properties = RoomPropertiesFromJson(Sub(j, "properties", kEmptyObject));
  return c;
}

json ToJson(const RoomSnapshot& r) {
  json members = json::array();
  for (const auto& m : r.members) members.push_back({{"playerId", m.playerId}, {"properties", ToJson(m.properties)}});
  return {{"id", r.id},
          {"code", r.code},
          {"name", r.name},
          {"hostPlayerId", r.hostPlayerId},
          {"maxPlayers", r.maxPlayers},
          {"isLocked", r.isLocked},
          {"isPrivate", r.isPrivate},
          {"hasPassword", r.hasPassword},
          {"properties", ToJson(r.properties)},
          {"members", members}};
}

RoomSnapshot SnapshotFromJson(const json& j) {
  Object(j, "room",
         {"id", "code", "name", "hostPlayerId", "maxPlayers", "isLocked", "isPrivate", "hasPassword", "properties",
          "members"});
  RoomSnapshot r;
  r.id = Text(j, "id");
  r.code = Text(j, "code");
  r.name = Text(j, "name");
  r.hostPlayerId = Text(j, "hostPlayerId");
  r.maxPlayers = Integer(j, "maxPlayers");
  // Missing flags fall to the closed side, locked and private.
  r.isLocked = Flag(j, "isLocked", true);
  r.isPrivate = Flag(j, "isPrivate", true);
  r.hasPassword = Flag(j, "hasPassword", false);
  r.properties = RoomPropertiesFromJson(Sub(j, "properties", kEmptyObject));
  const json& members = Sub(j, "members", kEmptyArray);
  if (!members.is_array()) Bad("members");
  // Order carries meaning in RoomSnapshot (host first, then join order), so members are appended
  // as they come. The list is not compared with hostPlayerId.
  for (const auto& m : members) {
    Object(m, "member", {"playerId", "properties"});
    r.members.push_back({Text(m, "playerId"), PlayerPropertiesFromJson(Sub(m, "properties", kEmptyObject))});
  }
  return r;
}

json ToJson(const RoomSummary& s) {
  return {{"id", s.id},
          {"name", s.name},
          {"maxPlayers", s.maxPlayers},
          {"playerCount", s.playerCount},
          {"availableSlots", s.availableSlots},
          {"isLocked", s.isLocked},
          {"hasPassword", s.hasPassword},
          {"publicProperties", s.publicProperties}};
}

RoomSummary SummaryFromJson(const json& j) {
  Object(j, "summary",
         {"id", "name", "maxPlayers", "playerCount", "availableSlots", "isLocked", "hasPassword", "publicProperties"});
  RoomSummary s;
  s.id = Text(j, "id");
  s.name = Text(j, "name");
  s.maxPlayers = Integer(j, "maxPlayers");
  s.playerCount = Integer(j, "playerCount");
  // Taken as sent, not worked out from maxPlayers and playerCount.
  s.availableSlots = Integer(j, "availableSlots");
  // A missing isLocked means false here, unlike in SnapshotFromJson.
  s.isLocked = Flag(j, "isLocked", false);
  s.hasPassword = Flag(j, "hasPassword", false);
  const json& props = Sub(j, "publicProperties", kEmptyObject);
  if (!props.is_object()) Bad("publicProperties");
  // These are plain key-to-text pairs, with no visibility or slot, so RoomPropertiesFromJson would
  // not read them.
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (!it.value().is_string()) Bad("publicProperties");
    s.publicProperties[it.key()] = it.value().get<std::string>();
  }
  return s;
}

}  // namespace hummbox::sessions
