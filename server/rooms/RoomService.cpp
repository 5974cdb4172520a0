/*
 * Carries out the calls on rooms by reading a row, checking and changing its decoded record in
 * memory, and writing it back under the version that was read. Load and Store are the two ends of
 * that path; when Store returns false the change is dropped and redone on a fresh read, up to
 * kRaceTries times. Searches let the directory's indexes narrow the rows, then test each decoded
 * record again. No lock guards rooms in this process: the store settles races, and the one mutex
 * covers the listener list. Listeners hear of a deletion or departure after the store has accepted
 * it.
 */
#include "server/rooms/RoomService.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>

#include "server/common/Crypto.h"
#include "server/rooms/RoomError.h"

namespace hummbox::server::rooms {
namespace {

using sessions::RoomErrorCode;

// Changes of one room that keep losing the compare-and-set race give up after this many tries.
constexpr int kRaceTries = 32;
// Six characters out of 32 give about 1.07 billion codes. Even with half of them in use, 16 misses
// in a row happen about once in 65536 creations.
constexpr int kCodeTries = 16;

std::string NewCode() {
  // Each random byte picks one of the 32 characters, so every code is equally likely.
  std::string hex = crypto::RandomHex(sessions::kRoomCodeLength);
  std::string code;
  for (std::size_t i = 0; i < sessions::kRoomCodeLength; ++i) {
    // Two hex digits make one byte: "2f" is 47, and 47 % 32 picks index 15. The choice is even
    // because 256 is a multiple of 32; an alphabet of another size could favour its first
    // characters.
    int byte = std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    code += sessions::kRoomCodeAlphabet[static_cast<std::size_t>(byte) % sessions::kRoomCodeAlphabet.size()];
  }
  return code;
}

// Create and TrySeat must build the hash the same way. Changing this form would lock players out
// of rooms whose hashes are already stored.
std::string PasswordHash(const std::string& salt, const std::string& password) {
  return crypto::Sha256Hex(salt + ":" + password);
}

// Derived from the record at each write, so the indexed columns and the record text change
// together. Slots 3 to 5 have no column here, so filters on them are left to Matches.
RoomIndex IndexOf(const RoomRecord& r) {
  RoomIndex x;
  x.host = r.hostPlayerId;
  x.listed = !r.isPrivate;
  // Says nothing about free seats: a full room can still be open, which is why TryMatch also asks
  // for at least one free slot.
  x.open = x.listed && !r.isLocked && !r.HasPassword();
  x.freeSlots = r.AvailableSlots();
  x.slot1 = r.SlotValue(sessions::IndexSlot::Slot1);
  x.slot2 = r.SlotValue(sessions::IndexSlot::Slot2);
  return x;
}

// The part of the filters the directory's indexes answer; the rest is checked on the page.
RoomSearch SearchFor(const std::vector<sessions::RoomFilter>& filters, int limit) {
  using sessions::FilterField;
  using sessions::FilterOp;
  // The search may let through rooms that Matches later refuses, but must not drop one that would
  // pass, since nothing later brings it back.
  RoomSearch q;
  q.limit = limit;
  for (const auto& f : filters) {
    // An empty slot value is stored as no value, so it is left to the page's check.
    if (f.op == FilterOp::Eq && !f.value.empty() && f.field == FilterField::Slot1 && !q.slot1) q.slot1 = f.value;
    // Only the first equality on a slot narrows the search; Matches checks any further one.
    if (f.op == FilterOp::Eq && !f.value.empty() && f.field == FilterField::Slot2 && !q.slot2) q.slot2 = f.value;
    if (f.field == FilterField::AvailableSlots && (f.op == FilterOp::Ge || f.op == FilterOp::Gt)) {
      int wanted = 0;
      auto [end, ec] = std::from_chars(f.value.data(), f.value.data() + f.value.size(), wanted);
      // The bool adds 1 for Gt: "> 2" asks for 3 free seats, ">= 2" for 2. The largest demand
      // wins. The bound of 100 also keeps the addition from overflowing, and larger numbers are
      // left to Matches.
      if (ec == std::errc() && wanted < 100) q.minFreeSlots = std::max(q.minFreeSlots, wanted + (f.op == FilterOp::Gt));
    }
  }
  return q;
}

}  // namespace

// Stops at the first bad value. The floating-point ranges are written as negated conditions so
// that NaN, which fails every comparison, is refused too. A heartbeat of 10 s needs a silence of
// at least 30 s.
bool RoomServiceConfig::Validate(std::string& error) const {
  if (node.empty() || node.size() > 64) {
    error = "the node name must be 1 to 64 characters";
    return false;
  }
  // Silence must outlast a few missed beats, or a slow directory would expire live nodes.
  if (!(heartbeatSeconds >= 0.1 && heartbeatSeconds <= 300) || !(nodeSilenceSeconds >= 3 * heartbeatSeconds)) {
    error = "the heartbeat must be 0.1 to 300 s, and a node's silence at least three beats";
    return false;
  }
  if (!(searchPollSeconds > 0 && searchPollSeconds <= 5)) {
    error = "the search poll interval must be above 0 and at most 5 s";
    return false;
  }
  if (maxRoomsPerPlayer < 1 || maxRoomsPerPlayer > 1000) {
    error = "the rooms per player must be 1 to 1000";
    return false;
  }
  if (!(hostArrivalSeconds >= 1 && hostArrivalSeconds <= 3600)) {
    error = "the host's arrival deadline must be 1 to 3600 s";
    return false;
  }
  if (!(failedJoinsPerSecond >= 0 && failedJoinsPerSecond <= 1e6)) {
    error = "the failed joins per second must be 0 (no limit) to 1000000";
    return false;
  }
  if (searchPage < 1 || searchPage > 1000) {
    error = "the search page must be 1 to 1000 rooms";
    return false;
  }
  return limits.Validate(error);
}

RoomService::RoomService(RoomStore& store, RoomServiceConfig config, std::function<std::int64_t()> nowMs)
    : store_(store), config_(std::move(config)), nowMs_(std::move(nowMs)), guesses_(config_.failedJoinsPerSecond) {
  // Wall-clock time, because the stored times are compared across nodes and restarts, where a
  // steady clock has no common zero.
  if (!nowMs_)
    nowMs_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
}

// Keeps the row beside its record, because Store needs the version that was read.
std::optional<RoomService::Loaded> RoomService::Load(const std::string& roomId) {
  auto row = store_.Find(roomId);
  if (!row) return std::nullopt;
  return Loaded{*row, RoomRecord::FromText(row->record)};
}

// False means nothing was written. The version in `room` is not advanced, so load the room again
// before another change.
bool RoomService::Store(const Loaded& room) {
  return store_.Replace(room.row.id, room.row.version, IndexOf(room.record), room.record.ToText());
}

// The player must already be a member in the record. The node comes from the row, not from this
// node's config, as another node's relay may serve the room.
RoomGrant RoomService::Grant(const Loaded& room, const std::string& playerId, std::string token) const {
  return RoomGrant{room.record.ViewFor(playerId), std::move(token), room.row.node,
                   room.record.hostPlayerId == playerId};
}

RoomGrant RoomService::Create(const std::string& playerId, const sessions::RoomCreateOptions& options) {
  config_.limits.CheckCreate(options);
  // Rooms go when their host leaves or is lost, so a player at the limit waits a moment.
  if (store_.CountHosted(playerId) >= config_.maxRoomsPerPlayer) throw RoomError(RoomErrorCode::RateLimited);
  RoomRecord r;
  r.id = crypto::RandomHex(16);
  r.name = options.name;
  r.hostPlayerId = playerId;
  r.maxPlayers = options.maxPlayers;
  r.isLocked = options.isLocked;
  r.isPrivate = options.isPrivate;
  if (options.password) {
    r.passwordSalt = crypto::RandomHex(16);
    r.passwordHash = PasswordHash(r.passwordSalt, *options.password);
  }
  r.properties = options.properties;
  // The plain token leaves only in the grant; the record gets its hash, so a lost token cannot be
  // read back and has to be replaced by joining again.
  std::string token = crypto::RandomHex(32);
  r.members.push_back({playerId, crypto::Sha256Hex(token), options.playerProperties});
  for (int attempt = 0; attempt < kCodeTries; ++attempt) {
    // A refused insert is taken as a code already in use. Id and token stay, but the row is built
    // anew because the record text contains the code.
    r.code = NewCode();
    RoomRow row{r.id, r.code, config_.node, IndexOf(r), nowMs_(), 1, r.ToText()};
    if (store_.Insert(row)) return Grant(Loaded{row, r}, playerId, token);
  }
  // The code space is all but full: a refusal, not a crash.
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

// Changes `room` in memory before storing it, so after a false return the caller must drop it and
// load again. The refusals are thrown before anything in the record changes.
bool RoomService::TrySeat(Loaded& room, const std::string& playerId, const sessions::RoomJoinOptions& options,
                          bool checkPassword, std::string& token) {
  RoomRecord& r = room.record;
  token = crypto::RandomHex(32);
  // A member skips the checks below, so it can come back to a room that has since been locked or
  // filled.
  if (MemberRecord* m = r.FindMember(playerId)) {
    // A member asking again (its link dropped) gets a new token; the old one stops working.
    m->tokenHash = crypto::Sha256Hex(token);
    m->properties = options.playerProperties;
  } else {
    // A locked room answers as a missing code does, so a guessed code tells nothing.
    if (r.isLocked) throw RoomError(RoomErrorCode::RoomNotFound);
    if (checkPassword && r.HasPassword() &&
        (!options.password ||
         !crypto::ConstantTimeEquals(PasswordHash(r.passwordSalt, *options.password), r.passwordHash)))
      throw RoomError(RoomErrorCode::WrongPassword);
    // Tested after the password, so on a join by code only a player who knows it learns that the
    // room is full.
    if (r.AvailableSlots() <= 0) throw RoomError(RoomErrorCode::RoomFull);
    r.members.push_back({playerId, crypto::Sha256Hex(token), options.playerProperties});
  }
  // If two players want the last seat, both see one free at the same version. The first write
  // wins; the second returns false, and its retry finds 0 free.
  return Store(room);
}

RoomGrant RoomService::JoinByCode(const std::string& playerId, const std::string& code,
                                  const sessions::RoomJoinOptions& options) {
  // Outside the try, so badly formed options cost nothing from the guess budget.
  config_.limits.CheckJoin(options);
  if (!guesses_.Open()) throw RoomError(RoomErrorCode::RateLimited);
  try {
    if (!sessions::IsRoomCode(code)) throw RoomError(RoomErrorCode::RoomNotFound);
    for (int attempt = 0; attempt < kRaceTries; ++attempt) {
      auto row = store_.FindByCode(code);
      if (!row) throw RoomError(RoomErrorCode::RoomNotFound);
      Loaded room{*row, RoomRecord::FromText(row->record)};
      std::string token;
      if (TrySeat(room, playerId, options, true, token)) return Grant(room, playerId, token);
    }
  } catch (const RoomError& e) {
    // Every refusal thrown in the try spends budget, a full room or a malformed code included; a
    // successful join spends none.
    if (e.kind() != RoomErrorCode::ServiceUnavailable) guesses_.Spend();
    throw;
  }
  // Reached when every try lost its race. It is thrown outside the try, so contention does not
  // count as a guess.
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

std::optional<RoomGrant> RoomService::TryMatch(const std::string& playerId,
                                               const std::vector<sessions::RoomFilter>& filters,
                                               const sessions::RoomJoinOptions& options) {
  config_.limits.CheckFilters(filters);
  config_.limits.CheckJoin(options);
  // Used on the page and again after each lost race. Rooms the player already sits in are left
  // out, or TrySeat would merely renew its token there.
  auto open = [&](RoomRecord& r) {
    return !r.isPrivate && !r.isLocked && !r.HasPassword() && r.AvailableSlots() >= 1 && !r.FindMember(playerId) &&
           r.Matches(filters);
  };
  RoomSearch search = SearchFor(filters, config_.searchPage);
  search.openOnly = true;
  search.fullestFirst = true;  // the fullest room first, then the oldest
  search.minFreeSlots = std::max(search.minFreeSlots, 1);
  std::vector<Loaded> candidates;
  // Candidates keep the order of the search, so the preferred room is tried first.
  for (auto& room : Page(search, filters))
    if (open(room.record)) candidates.push_back(std::move(room));
  for (auto& candidate : candidates) {
    std::string id = candidate.row.id;
    std::optional<Loaded> room = std::move(candidate);
    for (int attempt = 0; room && attempt < kRaceTries; ++attempt) {
      std::string token;
      try {
        // No password check is needed, because `open` has already turned away rooms that have one.
        if (TrySeat(*room, playerId, options, false, token)) return Grant(*room, playerId, token);
      } catch (const RoomError&) {
        break;  // taken meanwhile: the next candidate
      }
      // Lost a race: look at the room as it is now.
      room = Load(id);
      if (room && !open(room->record)) break;
    }
  }
  return std::nullopt;
}

RoomGrant RoomService::MatchOrCreate(const std::string& playerId, const sessions::QuickMatchOptions& match,
                                     const sessions::RoomCreateOptions& create,
                                     const std::function<void(double)>& sleep) {
  // A steady clock, so setting the system time neither stretches nor cuts the wait.
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (auto grant = MatchStep(playerId, match, create, waited)) return *grant;
    sleep(NextSearchIn(match, waited));
  }
}

std::optional<RoomGrant> RoomService::MatchStep(const std::string& playerId, const sessions::QuickMatchOptions& match,
                                                const sessions::RoomCreateOptions& create, double waitedSeconds) {
  config_.limits.CheckMatch(match);
  // Checked at every step, so bad creation options fail on the first search instead of after the
  // whole wait.
  if (match.createIfNotFound) config_.limits.CheckCreate(create);
  // The search comes before the time test, so a time-out of 0 still looks once and a last look
  // precedes creating a room.
  if (auto grant = TryMatch(playerId, match.filters, {std::nullopt, create.playerProperties})) return grant;
  if (waitedSeconds < match.timeoutSeconds) return std::nullopt;
  if (!match.createIfNotFound) throw RoomError(RoomErrorCode::RoomNotFound);
  return Create(playerId, create);
}

// With a time-out of 0.25 s and a poll of 0.1 s, a caller that has waited 0.2 s gets 0.05, so the
// last search falls on the deadline. Past the deadline the answer is 0.
double RoomService::NextSearchIn(const sessions::QuickMatchOptions& match, double waitedSeconds) const {
  return std::clamp(match.timeoutSeconds - waitedSeconds, 0.0, config_.searchPollSeconds);
}

std::vector<sessions::RoomSummary> RoomService::Query(const std::vector<sessions::RoomFilter>& filters) {
  config_.limits.CheckFilters(filters);
  std::vector<sessions::RoomSummary> out;
  // Private rooms and failed filters are dropped after the page is read, so the result can be
  // shorter than searchPage.
  for (auto& room : Page(SearchFor(filters, config_.searchPage), filters))
    if (!room.record.isPrivate) out.push_back(room.record.Summary());
  return out;
}

// Rows keep their version, so a caller can pass the result on to TrySeat. One record that does not
// decode throws and ends the whole search.
std::vector<RoomService::Loaded> RoomService::Page(const RoomSearch& search,
                                                   const std::vector<sessions::RoomFilter>& filters) {
  std::vector<Loaded> out;
  for (auto& row : store_.Search(search)) {
    RoomRecord r = RoomRecord::FromText(row.record);
    if (r.Matches(filters)) out.push_back(Loaded{std::move(row), std::move(r)});
  }
  return out;
}

sessions::RoomSnapshot RoomService::Get(const std::string& playerId, const std::string& roomId) {
  auto room = Load(roomId);
  // An outsider gets the same answer as for a missing room, so the call does not reveal that the
  // id exists.
  if (!room || !room->record.FindMember(playerId)) throw RoomError(RoomErrorCode::RoomNotFound);
  return room->record.ViewFor(playerId);
}

sessions::RoomSnapshot RoomService::Save(const std::string& playerId, const std::string& roomId,
                                         const sessions::RoomChanges& changes) {
  // Each try applies the changes to a fresh record, so a player who joined in between is kept.
  for (int attempt = 0; attempt < kRaceTries; ++attempt) {
    auto room = Load(roomId);
    if (!room || !room->record.FindMember(playerId)) throw RoomError(RoomErrorCode::RoomNotFound);
    RoomRecord& r = room->record;
    if (r.hostPlayerId != playerId) throw RoomError(RoomErrorCode::NotHost);
    if (changes.isLocked) r.isLocked = *changes.isLocked;
    if (changes.isPrivate) r.isPrivate = *changes.isPrivate;
    // Merges by key: a named property is replaced or added, the others stay, and none is removed.
    // With a limit of 10, 9 stored properties and 2 new keys make 11, which the check below
    // refuses.
    for (const auto& [key, p] : changes.properties) r.properties[key] = p;
    // The whole result must hold, or nothing is stored.
    config_.limits.CheckRoomProperties(r.properties);
    if (Store(*room)) return r.ViewFor(playerId);
  }
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

void RoomService::Delete(const std::string& playerId, const std::string& roomId) {
  auto room = Load(roomId);
  if (!room || !room->record.FindMember(playerId)) throw RoomError(RoomErrorCode::RoomNotFound);
  if (room->record.hostPlayerId != playerId) throw RoomError(RoomErrorCode::NotHost);
  // Needs no version check: no method here hands a room to another host, so the test above still
  // holds whatever else has changed.
  RemoveRoom(roomId, playerId);
}

void RoomService::RemoveRoom(const std::string& roomId, const std::string& hostPlayerId) {
  // Announces only a removal that took place, so a room already gone when the host leaves or is
  // lost is not reported again.
  if (store_.Remove(roomId)) Announce({RoomChange::Kind::Deleted, roomId, hostPlayerId});
}

void RoomService::Leave(const std::string& playerId, const std::string& roomId) {
  for (int attempt = 0; attempt < kRaceTries; ++attempt) {
    auto room = Load(roomId);
    if (!room || !room->record.FindMember(playerId)) return;
    if (room->record.hostPlayerId == playerId) return RemoveRoom(roomId, playerId);
    std::erase_if(room->record.members, [&](const MemberRecord& m) { return m.playerId == playerId; });
    // Announced only once the write has won; a lost race reads the room again and may find the
    // player already gone.
    if (Store(*room)) return Announce({RoomChange::Kind::MemberLeft, roomId, playerId});
  }
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

std::optional<RelayAdmission> RoomService::Admit(const std::string& roomId, const std::string& token) {
  // Tokens are 32 random bytes and room ids 16, so 64 and 32 hex digits. Anything else is turned
  // away without reading the store.
  if (!crypto::IsLowerHex(token, 64) || !crypto::IsLowerHex(roomId, 32)) return std::nullopt;
  auto room = Load(roomId);
  if (!room) return std::nullopt;
  std::string hash = crypto::Sha256Hex(token);
  for (const auto& m : room->record.members)
    if (crypto::ConstantTimeEquals(m.tokenHash, hash)) {
      bool isHost = m.playerId == room->record.hostPlayerId;
      // Spares the room from the removal of unarrived rooms in Heartbeat. It is written once,
      // apart from the record.
      if (isHost && !room->row.hostArrived) store_.MarkHostArrived(roomId);
      // A locked room does not refuse its members here; the flag is passed on for the caller to
      // act on.
      return RelayAdmission{roomId, m.playerId, isHost, room->record.isLocked};
    }
  return std::nullopt;
}

void RoomService::HostLost(const std::string& roomId) {
  // The room is loaded only to name its host in the announcement; if it is gone, nothing happens.
  if (auto room = Load(roomId)) RemoveRoom(roomId, room->record.hostPlayerId);
}

void RoomService::MemberLost(const std::string& roomId, const std::string& playerId) {
  // If the player turns out to be the host, Leave deletes the whole room.
  Leave(playerId, roomId);
}

int RoomService::DropOwnRooms() {
  // Goes by the node's current name, so call it after SetNode and before this node creates rooms,
  // or live ones would go too. Nothing is announced.
  return store_.RemoveNode(config_.node);
}

int RoomService::Heartbeat() {
  std::int64_t now = nowMs_();
  // This node's beat is written before the silent ones are dropped, so a node resuming after a
  // long pause does not remove its own rooms. A silence of 60 s puts the cutoff at now minus 60000
  // ms.
  store_.Heartbeat(config_.node, now);
  int gone = store_.RemoveSilentNodes(now - static_cast<std::int64_t>(config_.nodeSilenceSeconds * 1000));
  for (const auto& row :
       store_.RemoveUnarrived(config_.node, now - static_cast<std::int64_t>(config_.hostArrivalSeconds * 1000))) {
    // Only this node's unarrived rooms are announced; rooms of silent nodes are just counted.
    Announce({RoomChange::Kind::Deleted, row.id, row.index.host});
    ++gone;
  }
  return gone;
}

void RoomService::OnChanged(std::function<void(const RoomChange&)> listener) {
  // Listeners cannot be taken off again, so whatever one captures must live as long as the service
  // may announce.
  std::lock_guard lock(listenersMutex_);
  listeners_.push_back(std::move(listener));
}

void RoomService::Announce(const RoomChange& change) {
  std::vector<std::function<void(const RoomChange&)>> listeners;
  {
    std::lock_guard lock(listenersMutex_);
    // Copied so that the calls run without the lock; a listener may then call OnChanged or change
    // a room without a deadlock.
    listeners = listeners_;
  }
  for (auto& l : listeners) l(change);
}

}  // namespace hummbox::server::rooms
