#include "server/rooms/RoomService.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "server/common/Crypto.h"
#include "server/rooms/RoomError.h"

namespace hummbox::server::rooms {
namespace {

using sessions::RoomErrorCode;

// Changes of one room that keep losing the compare-and-set race give up after this many tries.
constexpr int kRaceTries = 32;
constexpr int kCodeTries = 16;

std::string NewCode() {
  // Each random byte picks one of the 32 characters, so every code is equally likely.
  std::string hex = crypto::RandomHex(sessions::kRoomCodeLength);
  std::string code;
  for (std::size_t i = 0; i < sessions::kRoomCodeLength; ++i) {
    int byte = std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    code += sessions::kRoomCodeAlphabet[static_cast<std::size_t>(byte) % sessions::kRoomCodeAlphabet.size()];
  }
  return code;
}

std::string PasswordHash(const std::string& salt, const std::string& password) {
  return crypto::Sha256Hex(salt + ":" + password);
}

bool Listed(const RoomRecord& r) {
  return !r.isPrivate;
}

}  // namespace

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
  return limits.Validate(error);
}

RoomService::RoomService(RoomStore& store, RoomServiceConfig config, std::function<std::int64_t()> nowMs)
    : store_(store), config_(std::move(config)), nowMs_(std::move(nowMs)) {
  if (!nowMs_)
    nowMs_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
}

std::optional<RoomService::Loaded> RoomService::Load(const std::string& roomId) {
  auto row = store_.Find(roomId);
  if (!row) return std::nullopt;
  return Loaded{*row, RoomRecord::FromText(row->record)};
}

bool RoomService::Store(const Loaded& room) {
  return store_.Replace(room.row.id, room.row.version, Listed(room.record), room.record.ToText());
}

RoomGrant RoomService::Grant(const Loaded& room, const std::string& playerId, std::string token) const {
  return RoomGrant{room.record.ViewFor(playerId), std::move(token), room.row.node,
                   room.record.hostPlayerId == playerId};
}

RoomGrant RoomService::Create(const std::string& playerId, const sessions::RoomCreateOptions& options) {
  config_.limits.CheckCreate(options);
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
  std::string token = crypto::RandomHex(32);
  r.members.push_back({playerId, crypto::Sha256Hex(token), options.playerProperties});
  for (int attempt = 0; attempt < kCodeTries; ++attempt) {
    r.code = NewCode();
    RoomRow row{r.id, r.code, config_.node, Listed(r), nowMs_(), 1, r.ToText()};
    if (store_.Insert(row)) return Grant(Loaded{row, r}, playerId, token);
  }
  // The code space is all but full: a refusal, not a crash.
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

bool RoomService::TrySeat(Loaded& room, const std::string& playerId, const sessions::RoomJoinOptions& options,
                          bool checkPassword, std::string& token) {
  RoomRecord& r = room.record;
  token = crypto::RandomHex(32);
  if (MemberRecord* m = r.FindMember(playerId)) {
    // A member asking again (its link dropped) gets a new token; the old one stops working.
    m->tokenHash = crypto::Sha256Hex(token);
    m->properties = options.playerProperties;
  } else {
    if (r.isLocked) throw RoomError(RoomErrorCode::RoomLocked);
    if (checkPassword && r.HasPassword() &&
        (!options.password ||
         !crypto::ConstantTimeEquals(PasswordHash(r.passwordSalt, *options.password), r.passwordHash)))
      throw RoomError(RoomErrorCode::WrongPassword);
    if (r.AvailableSlots() <= 0) throw RoomError(RoomErrorCode::RoomFull);
    r.members.push_back({playerId, crypto::Sha256Hex(token), options.playerProperties});
  }
  return Store(room);
}

RoomGrant RoomService::JoinByCode(const std::string& playerId, const std::string& code,
                                  const sessions::RoomJoinOptions& options) {
  config_.limits.CheckJoin(options);
  if (!sessions::IsRoomCode(code)) throw RoomError(RoomErrorCode::RoomNotFound);
  for (int attempt = 0; attempt < kRaceTries; ++attempt) {
    auto row = store_.FindByCode(code);
    if (!row) throw RoomError(RoomErrorCode::RoomNotFound);
    Loaded room{*row, RoomRecord::FromText(row->record)};
    std::string token;
    if (TrySeat(room, playerId, options, true, token)) return Grant(room, playerId, token);
  }
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

std::optional<RoomGrant> RoomService::TryMatch(const std::string& playerId,
                                               const std::vector<sessions::RoomFilter>& filters,
                                               const sessions::RoomJoinOptions& options) {
  config_.limits.CheckFilters(filters);
  config_.limits.CheckJoin(options);
  auto open = [&](RoomRecord& r) {
    return !r.isPrivate && !r.isLocked && !r.HasPassword() && r.AvailableSlots() >= 1 && !r.FindMember(playerId) &&
           r.Matches(filters);
  };
  std::vector<Loaded> candidates;
  for (auto& row : store_.Listed()) {
    Loaded room{row, RoomRecord::FromText(row.record)};
    if (open(room.record)) candidates.push_back(std::move(room));
  }
  // The fullest room first, then the oldest (Listed is oldest first already).
  std::stable_sort(candidates.begin(), candidates.end(), [](const Loaded& a, const Loaded& b) {
    return a.record.AvailableSlots() < b.record.AvailableSlots();
  });
  for (auto& candidate : candidates) {
    std::string id = candidate.row.id;
    std::optional<Loaded> room = std::move(candidate);
    for (int attempt = 0; room && attempt < kRaceTries; ++attempt) {
      std::string token;
      try {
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
  if (match.createIfNotFound) config_.limits.CheckCreate(create);
  if (auto grant = TryMatch(playerId, match.filters, {std::nullopt, create.playerProperties})) return grant;
  if (waitedSeconds < match.timeoutSeconds) return std::nullopt;
  if (!match.createIfNotFound) throw RoomError(RoomErrorCode::RoomNotFound);
  return Create(playerId, create);
}

double RoomService::NextSearchIn(const sessions::QuickMatchOptions& match, double waitedSeconds) const {
  return std::clamp(match.timeoutSeconds - waitedSeconds, 0.0, config_.searchPollSeconds);
}

std::vector<sessions::RoomSummary> RoomService::Query(const std::vector<sessions::RoomFilter>& filters) {
  config_.limits.CheckFilters(filters);
  std::vector<sessions::RoomSummary> out;
  for (auto& row : store_.Listed()) {
    RoomRecord r = RoomRecord::FromText(row.record);
    if (!r.isPrivate && r.Matches(filters)) out.push_back(r.Summary());
  }
  return out;
}

sessions::RoomSnapshot RoomService::Get(const std::string& playerId, const std::string& roomId) {
  auto room = Load(roomId);
  if (!room || !room->record.FindMember(playerId)) throw RoomError(RoomErrorCode::RoomNotFound);
  return room->record.ViewFor(playerId);
}

sessions::RoomSnapshot RoomService::Save(const std::string& playerId, const std::string& roomId,
                                         const sessions::RoomChanges& changes) {
  for (int attempt = 0; attempt < kRaceTries; ++attempt) {
    auto room = Load(roomId);
    if (!room || !room->record.FindMember(playerId)) throw RoomError(RoomErrorCode::RoomNotFound);
    RoomRecord& r = room->record;
    if (r.hostPlayerId != playerId) throw RoomError(RoomErrorCode::NotHost);
    if (changes.isLocked) r.isLocked = *changes.isLocked;
    if (changes.isPrivate) r.isPrivate = *changes.isPrivate;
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
  RemoveRoom(roomId, playerId);
}

void RoomService::RemoveRoom(const std::string& roomId, const std::string& hostPlayerId) {
  if (store_.Remove(roomId)) Announce({RoomChange::Kind::Deleted, roomId, hostPlayerId});
}

void RoomService::Leave(const std::string& playerId, const std::string& roomId) {
  for (int attempt = 0; attempt < kRaceTries; ++attempt) {
    auto room = Load(roomId);
    if (!room || !room->record.FindMember(playerId)) return;
    if (room->record.hostPlayerId == playerId) return RemoveRoom(roomId, playerId);
    std::erase_if(room->record.members, [&](const MemberRecord& m) { return m.playerId == playerId; });
    if (Store(*room)) return Announce({RoomChange::Kind::MemberLeft, roomId, playerId});
  }
  throw RoomError(RoomErrorCode::ServiceUnavailable);
}

std::optional<RelayAdmission> RoomService::Admit(const std::string& roomId, const std::string& token) {
  if (!crypto::IsLowerHex(token, 64) || !crypto::IsLowerHex(roomId, 32)) return std::nullopt;
  auto room = Load(roomId);
  if (!room) return std::nullopt;
  std::string hash = crypto::Sha256Hex(token);
  for (const auto& m : room->record.members)
    if (crypto::ConstantTimeEquals(m.tokenHash, hash))
      return RelayAdmission{roomId, m.playerId, m.playerId == room->record.hostPlayerId, room->record.isLocked};
  return std::nullopt;
}

void RoomService::HostLost(const std::string& roomId) {
  if (auto room = Load(roomId)) RemoveRoom(roomId, room->record.hostPlayerId);
}

void RoomService::MemberLost(const std::string& roomId, const std::string& playerId) {
  Leave(playerId, roomId);
}

int RoomService::DropOwnRooms() {
  return store_.RemoveNode(config_.node);
}

int RoomService::Heartbeat() {
  std::int64_t now = nowMs_();
  store_.Heartbeat(config_.node, now);
  return store_.RemoveSilentNodes(now - static_cast<std::int64_t>(config_.nodeSilenceSeconds * 1000));
}

void RoomService::OnChanged(std::function<void(const RoomChange&)> listener) {
  std::lock_guard lock(listenersMutex_);
  listeners_.push_back(std::move(listener));
}

void RoomService::Announce(const RoomChange& change) {
  std::vector<std::function<void(const RoomChange&)>> listeners;
  {
    std::lock_guard lock(listenersMutex_);
    listeners = listeners_;
  }
  for (auto& l : listeners) l(change);
}

}  // namespace hummbox::server::rooms
