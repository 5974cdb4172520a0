// The room controller's room operations: create, join by code, quick play, the one gate they
// pass, and the wait until this device stands in "Game" with its player.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "multiplayer/RoomMatch.h"
#include "multiplayer/RoomPlayer.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "platform/sessions/OnlineServices.h"
#include "platform/sessions/SessionServiceException.h"

namespace hummbox::multiplayer {

namespace {

// Tells an exception's type by rethrowing it into a typed catch, so a class derived from E matches
// too. The pointer must not be null, since rethrowing a null exception_ptr is undefined;
// IsRetryableRoomFailure tests for that first.
template <class E>
bool IsKind(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The waits count real time, so that a paused time scale (an advertisement) does not stretch them.
constexpr double kMinimumGameReadySeconds = 5;

// The slot given here must agree with the filter that reads it: CreateVersionFilters compares
// Slot1 and Slot2, CreateQuickPlayFilters compares Slot3.
sessions::RoomProperty IndexedProperty(std::string value, sessions::IndexSlot slot) {
  return sessions::RoomProperty{std::move(value), sessions::Visibility::Public, slot};
}

sessions::RoomService& RoomsOf(engine::Device& device) {
  return sessions::OnlineServices::Of(device).Rooms();
}

}  // namespace

// Enters a room without setting currentSession_. IsHost and MaxPlayers then answer from the fields
// stored here instead of asking the service's room.
void SessionManager::BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers) {
  inRoom_ = true;
  isHost_ = isHost;
  matchLocked_ = false;
  sessionCode_ = std::move(code);
  maxPlayers_ = maxPlayers;
}

// Covers the four operations that change the room. RunSessionOperation and CanChangeLock both
// refuse while one runs; the background hideRetry_ does not count as busy.
bool SessionManager::IsSessionBusy() const {
  return Running(sessionOperation_) || Running(leaveOperation_) || Running(lockOperation_) || Running(unlockOperation_);
}

bool SessionManager::IsHost() const {
  if (currentSession_) return currentSession_->IsHost();
  return inRoom_ && isHost_;
}

std::int32_t SessionManager::MaxPlayers() const {
  if (currentSession_) return currentSession_->MaxPlayers();
  return inRoom_ ? maxPlayers_ : 0;
}

std::int32_t SessionManager::PlayerCount() const {
  if (!currentSession_) return 0;
  // The room's snapshot is the service's answer at create or join time; who came and went since
  // then the networking layer lists, on the host and on every member alike.
  auto* net = device().FindService<net::NetCore>();
  // An empty peer list is not taken as a count of zero; the snapshot's number is used instead.
  if (net && net->IsConnected() && !net->ConnectedIds().empty())
    return static_cast<std::int32_t>(net->ConnectedIds().size());
  return currentSession_->PlayerCount();
}

sessions::RoomCreateOptions SessionManager::CreateOptions(const std::string& name, std::int32_t capacity,
                                                          bool isPrivate, const std::optional<std::string>& password) {
  // Checked before anything is sent. A private request for 5 players reaches this line unchanged
  // and fails here, and the text ends up in lastJoinError_.
  if (capacity < 2 || capacity > 4) throw engine::ArgumentOutOfRangeException("Rooms support 2 to 4 players.");
  sessions::RoomCreateOptions options;
  options.name = engine::text::IsBlank(name) ? m_DefaultSessionName : engine::text::Trim(name);
  options.maxPlayers = capacity;
  // Hidden and closed until the host stands ready and opens it.
  options.isLocked = true;
  options.isPrivate = true;
  // Four 32-bit numbers at 8 hex digits each make 32 characters, plus the terminator. The zero
  // padding keeps the length fixed: 255 is written as 000000ff.
  char instance[33];
  engine::Random& random = device().random();
  std::snprintf(instance, sizeof instance, "%08x%08x%08x%08x", random.NextUInt(), random.NextUInt(), random.NextUInt(),
                random.NextUInt());
  options.properties[VersionPropertyKey] = IndexedProperty(VersionCodeText(), sessions::IndexSlot::Slot1);
  // The isPrivate argument ends up here and not in options.isPrivate, which starts out true for
  // both kinds. A "0" keeps the room out of searches that filter Slot2 for "1", whatever its later
  // visibility.
  options.properties[QuickPlayPropertyKey] = IndexedProperty(isPrivate ? "0" : "1", sessions::IndexSlot::Slot2);
  options.properties[RoomInstancePropertyKey] = IndexedProperty(instance, sessions::IndexSlot::Slot3);
  // A blank password means none. JoinRoomStepAsync trims in the same way, so stray spaces on
  // either side do not make two equal passwords differ.
  if (password && !engine::text::IsBlank(*password)) options.password = engine::text::Trim(*password);
  options.playerProperties[PlayerNamePropertyKey] =
      sessions::PlayerProperty{GetLocalPlayerName(), sessions::Visibility::Member};
  return options;
}

// Same build, marked for quick play, and at least one free place. Shared by quick play and the
// public room list, so a change here affects both.
std::vector<sessions::RoomFilter> SessionManager::CreateVersionFilters() const {
  std::vector<sessions::RoomFilter> filters;
  filters.push_back({sessions::FilterField::Slot1, sessions::FilterOp::Eq, VersionCodeText()});
  filters.push_back({sessions::FilterField::Slot2, sessions::FilterOp::Eq, "1"});
  filters.push_back({sessions::FilterField::AvailableSlots, sessions::FilterOp::Ge, "1"});
  return filters;
}

// Adds one "not equal" filter per room that has already failed in this operation: after two failed
// rooms the search carries 3 + 2 = 5 filters.
std::vector<sessions::RoomFilter> SessionManager::CreateQuickPlayFilters() const {
  std::vector<sessions::RoomFilter> filters = CreateVersionFilters();
  for (const std::string& id : failedQuickPlayRooms_)
    filters.push_back({sessions::FilterField::Slot3, sessions::FilterOp::Ne, id});
  return filters;
}

// Has to run before CloseSessionCoreAsync, because ClearRoomState drops currentSession_ and the
// instance id with it. If the attempt never got a room there is nothing to exclude.
void SessionManager::RememberFailedQuickPlayRoom() {
  if (!currentSession_) return;
  auto it = currentSession_->Properties().find(RoomInstancePropertyKey);
  if (it == currentSession_->Properties().end() || it->second.value.empty()) return;
  if (std::find(failedQuickPlayRooms_.begin(), failedQuickPlayRooms_.end(), it->second.value) ==
      failedQuickPlayRooms_.end())
    failedQuickPlayRooms_.push_back(it->second.value);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreateSession(std::string sessionName,
                                                                            std::int32_t maxPlayers, bool isPrivate,
                                                                            std::optional<std::string> password) {
  // For a private room zero or a negative count means 4, so -1 gives 4 and 3 stays 3. A public
  // room ignores the argument and takes PublicRoomSize.
  std::int32_t capacity = isPrivate ? (maxPlayers > 0 ? maxPlayers : 4) : PublicRoomSize;
  std::optional<std::string> roomPassword = isPrivate ? password : std::nullopt;
  // The lambda holds copies because it runs after this call has returned. publishWhenHostReady is
  // the opposite of isPrivate, and a failed creation is not retried.
  return RunSessionOperation(
      [this, sessionName, capacity, isPrivate, roomPassword] {
        return CreateRoomStepAsync(sessionName, capacity, isPrivate, roomPassword);
      },
      !isPrivate, false);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreatePublicSession(std::string sessionName,
                                                                                  std::int32_t) {
  // The 4 has no effect: CreateSession replaces it with PublicRoomSize when isPrivate is false.
  return CreateSession(std::move(sessionName), 4, false, std::nullopt);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreatePrivateSession(std::optional<std::string> password,
                                                                                   std::string sessionName,
                                                                                   std::int32_t maxPlayers) {
  return CreateSession(std::move(sessionName), maxPlayers, true, std::move(password));
}

void SessionManager::OnCreateRoomButtonClicked() {
  engine::Forget(CreateSession({}, -1, true, std::nullopt), "SessionManager");
}

void SessionManager::OnQuickPlayButtonClicked() {
  engine::Forget(JoinRandomPublicSession(), "SessionManager");
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::JoinSessionByCode(std::string sessionCode,
                                                                                std::optional<std::string> password) {
  return RunSessionOperation([this, sessionCode, password] { return JoinRoomStepAsync(sessionCode, password); }, false,
                             false);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::JoinRandomPublicSession() {
  // Publishing is on because the search may end in a room created by this device, which then has
  // to open it for others. The second flag turns on the retries.
  return RunSessionOperation([this] { return QuickPlayStepAsync(); }, true, true);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreateRoomStepAsync(std::string name,
                                                                                  std::int32_t capacity, bool isPrivate,
                                                                                  std::optional<std::string> password) {
  // Built ahead of the status report, so a capacity out of range fails before the player is told
  // that a room is being created.
  sessions::RoomCreateOptions options = CreateOptions(name, capacity, isPrivate, password);
  ReportSessionStatus(isPrivate ? "Creating private room..." : "Creating public room...", true);
  co_return co_await RoomsOf(device()).CreateAsync(std::move(options));
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::JoinRoomStepAsync(std::string code,
                                                                                std::optional<std::string> password) {
  if (engine::text::IsBlank(code)) throw engine::ArgumentException("Enter a room code.");
  sessions::RoomJoinOptions options;
  options.playerProperties[PlayerNamePropertyKey] =
      sessions::PlayerProperty{GetLocalPlayerName(), sessions::Visibility::Member};
  if (password && !engine::text::IsBlank(*password)) options.password = engine::text::Trim(*password);
  ReportSessionStatus("Joining room by code...", true);
  // Codes are matched in upper case without surrounding spaces: " ab12 " is sent as "AB12".
  co_return co_await RoomsOf(device()).JoinByCodeAsync(engine::text::ToUpperAscii(engine::text::Trim(code)),
                                                       std::move(options));
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::QuickPlayStepAsync() {
  ReportSessionStatus("Searching for public rooms...", true);
  sessions::QuickMatchOptions match;
  // Rebuilt for each attempt, so that rooms remembered since the last one are left out of the new
  // search.
  match.filters = CreateQuickPlayFilters();
  match.timeoutSeconds = QuickPlaySearchSeconds;
  match.createIfNotFound = true;
  // Used only if no room matches. The room gets the same version and the "1" in Slot2 that the
  // filters ask for, so other devices' quick play can find it once it is open.
  sessions::RoomCreateOptions create = CreateOptions(m_DefaultSessionName, PublicRoomSize, false, std::nullopt);
  co_return co_await RoomsOf(device()).MatchOrCreateAsync(std::move(match), std::move(create));
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::RunSessionOperation(Acquire acquire,
                                                                                  bool publishWhenHostReady,
                                                                                  bool retryQuickPlay) {
  // A refused call yields a finished task holding null and leaves lastJoinError_ as it was. Only
  // one operation runs at a time, and none starts while a room is held.
  if (destroyed_ || IsSessionBusy() || inRoom_)
    return engine::Task<std::shared_ptr<sessions::Room>>::FromResult(std::shared_ptr<sessions::Room>());
  // The flags are reset here and not inside the coroutine, which yields first: a LeaveSession
  // arriving during that yield sets cancelSessionOperation_, and a later reset would lose it.
  cancelSessionOperation_ = false;
  joinConnectionLost_ = false;
  failedQuickPlayRooms_.clear();
  lastJoinError_.reset();
  sessionOperation_ = RunSessionOperationCore(std::move(acquire), publishWhenHostReady, retryQuickPlay);
  return sessionOperation_;
}

// Called after the waits, since a leave or a lost host can come in during any of them.
// Cancellation is tested first, so a player who leaves sees that and not a connection error.
void SessionManager::ThrowIfCancelled() const {
  if (destroyed_ || cancelSessionOperation_)
    throw engine::OperationCanceledException("The room operation was cancelled.");
  if (joinConnectionLost_) throw RoomUnavailableException("Host disconnected while joining.");
}

// A lost host makes the failure retryable whatever exception it surfaced as. Otherwise only these
// three kinds are; other errors would come back with the next room too and end the operation.
bool SessionManager::IsRetryableRoomFailure(const std::exception_ptr& error) const {
  if (joinConnectionLost_) return true;
  if (!error) return false;
  return IsKind<RoomUnavailableException>(error) || IsKind<sessions::SessionServiceException>(error) ||
         IsKind<engine::TimeoutException>(error);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::RunSessionOperationCore(Acquire acquire,
                                                                                      bool publishWhenHostReady,
                                                                                      bool retryQuickPlay) {
  // Yielding first lets RunSessionOperation store the task before the work begins; the network
  // callbacks test Running(sessionOperation_) to choose between flagging a lost host and leaving
  // the room.
  co_await engine::Yield();
  // C++ forbids co_await inside a catch block, so failures are carried out in an exception_ptr and
  // handled after it.
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
    const int attempts = retryQuickPlay ? QuickPlayAttempts : 1;
    for (int attempt = 1;; ++attempt) {
      ThrowIfCancelled();
      hostGameSceneLoaded_ = false;
      // Must come before the validation, which throws while an earlier network is still running. A
      // timeout here lies outside the attempt's own try and ends the operation without a retry.
      co_await WaitForNetworkShutdownAsync();
      ValidateNetworkConfiguration();
      RegisterNetworkCallbacks();
      std::exception_ptr attemptFailure;
      try {
        co_await RunAttemptAsync(acquire, publishWhenHostReady);
      } catch (...) {
        attemptFailure = std::current_exception();
      }
      if (!attemptFailure) break;
      // The last attempt, a cancellation or a failure that another room cannot cure goes to the
      // outer handler, which does the closing.
      if (!retryQuickPlay || attempt >= attempts || destroyed_ || cancelSessionOperation_ ||
          !IsRetryableRoomFailure(attemptFailure))
        std::rethrow_exception(attemptFailure);

      device().log().Warning(engine::text::Format("[SessionManager] Quick Play attempt {0}/{1} failed: {2}", attempt,
                                                  attempts, engine::MessageOf(attemptFailure)));
      RememberFailedQuickPlayRoom();
      co_await CloseSessionCoreAsync(true);
      // Cleared only after the close, since the flag belongs to the room just left. Still set, it
      // would make the next line throw.
      joinConnectionLost_ = false;
      ThrowIfCancelled();
      ReportSessionStatus(engine::text::Format("Room unavailable. Searching again ({0}/{1})...", attempt + 1, attempts),
                          true);
      // Service errors back off longer with each attempt: after the second one the wait is 2000 ms
      // plus up to about 500. Other failures wait a fraction of a second. The random part keeps
      // devices from searching again in step.
      int waitMs = IsKind<sessions::SessionServiceException>(attemptFailure)
                       ? attempt * 1000 + device().random().Range(0, 500)
                       : device().random().Range(150, 350);
      co_await engine::Delay(waitMs / 1000.0, true);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return currentSession_;

  bool cancelled = IsKind<engine::OperationCanceledException>(failure);
  lastJoinError_ = cancelled ? std::string("Joining cancelled.") : engine::MessageOf(failure);
  if (!cancelled) device().log().Error(engine::DescribeException(failure));
  std::exception_ptr closeFailure;
  try {
    // Runs even if no room was obtained, to drop the callbacks, stop the network and return to the
    // menu.
    co_await CloseSessionCoreAsync(true);
  } catch (...) {
    closeFailure = std::current_exception();
  }
  if (closeFailure) device().log().Error(engine::DescribeException(closeFailure));
  // Reported after the close, which ends by reporting an empty status and would wipe the message.
  ReportSessionStatus(*lastJoinError_, false);
  co_return std::shared_ptr<sessions::Room>();
}

engine::Task<void> SessionManager::RunAttemptAsync(const Acquire& acquire, bool publishWhenHostReady) {
  ThrowIfCancelled();
  // Stored before the cancellation check below: if the player left while the service was
  // answering, CloseSessionCoreAsync still finds the room and leaves it.
  currentSession_ = co_await acquire();
  if (currentSession_) {
    inRoom_ = true;
    sessionCode_ = currentSession_->Code();
  }
  ThrowIfCancelled();
  if (!currentSession_) throw RoomUnavailableException("The selected room is no longer available.");
  const auto& properties = currentSession_->Properties();
  // Needed although quick play filters by version, because a join by code goes through no filter.
  auto version = properties.find(VersionPropertyKey);
  if (version == properties.end() || version->second.value != VersionCodeText())
    throw engine::InvalidOperationException("Room version differs. All players need the same build and sound library.");
  // The scene handler may not have existed at the first registration, before the network started.
  // Handlers already subscribed are not added twice.
  RegisterNetworkCallbacks();
  co_await WaitForGameAsync();
  ThrowIfCancelled();
  // Asks the room and not the kind of request, since quick play may have joined a room or created
  // one.
  if (currentSession_ && currentSession_->IsHost()) co_await OpenCreatedRoomAsync(publishWhenHostReady);
  ThrowIfCancelled();
  ReportSessionStatus("Room ready.", false);
}

bool SessionManager::IsLocalPlayerReady() {
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsConnected() || device().scenes().ActiveSceneName() != m_GameSceneName) return false;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return false;
  // The active scene's name alone is not enough on the host; its own load must also have been
  // reported complete.
  if (net->IsServer() && !hostGameSceneLoaded_) return false;
  net::PeerInfo* local = net->LocalPeer();
  net::NetObject* object = local ? local->playerObject.Get() : nullptr;
  if (!object || !object->IsSpawned()) return false;
  auto* player = object->GetComponent<RoomPlayer>();
  return player && player->IsSeated();
}

// Polls once per yield until the local player is seated. It does not spawn anyone: the host's
// spawn queue does that, and this loop only starts the scene load that lets it proceed.
engine::Task<void> SessionManager::WaitForGameAsync() {
  auto* net = device().FindService<net::NetCore>();
  // The setting can lengthen the wait but not cut it below the minimum: 2 gives 5 seconds, 30
  // gives 30.
  const double deadline = device().time().RealtimeNow() + std::max(kMinimumGameReadySeconds, m_GameSceneReadyTimeout);
  bool hostLoadStarted = false;
  for (;;) {
    if (device().time().RealtimeNow() >= deadline)
      throw engine::TimeoutException(
          "Joined the room, but the network scene or the player did not become ready. Check the relay, matching "
          "builds, the scene set-up and player spawning. " +
          (net ? net->LastDisconnectReason() : std::string()));
    ThrowIfCancelled();
    // A stopped layer cannot bring this device in either (a member's lost host is told above).
    if (!net || !currentSession_ || !net->IsRunning()) throw RoomUnavailableException("Room connection ended.");
    // Entered once, on the first pass where this device is both room host and network server.
    // Members skip it.
    if (!hostLoadStarted && currentSession_->IsHost() && net->IsServer()) {
      hostLoadStarted = true;
      if (device().scenes().ActiveSceneName() != m_GameSceneName) {
        ReportSessionStatus("Loading game scene...", true);
        // Ids queued before the load are dropped; HandleNetworkSceneLoadComplete queues each
        // client again when its game scene is in.
        pendingSpawns_.clear();
        net::SceneLoadStatus status = net->Scenes()->LoadForAll(m_GameSceneName);
        if (status != net::SceneLoadStatus::Started)
          throw engine::InvalidOperationException(std::string("Network scene load failed: ") +
                                                  std::string(net::ToString(status)));
      } else {
        // No load to finish: the host's own player object is asked for here.
        hostGameSceneLoaded_ = true;
        QueueSpawn(net->LocalId());
      }
    }
    if (IsLocalPlayerReady()) co_return;
    co_await engine::Yield();
  }
}

engine::Task<void> SessionManager::OpenCreatedRoomAsync(bool makePublic) {
  ThrowIfCancelled();
  // Held so that the check after the save can tell whether the room was left or replaced
  // meanwhile.
  std::shared_ptr<sessions::Room> room = currentSession_;
  auto* net = device().FindService<net::NetCore>();
  // On the host the readiness includes its own load of the game scene.
  bool ready = room && room->IsHost() && net && net->IsServer() && !net->IsShuttingDown() && IsLocalPlayerReady();
  if (!ready) throw engine::InvalidOperationException("Host is not ready; room was not opened.");
  ReportSessionStatus(makePublic ? "Publishing public room..." : "Opening private room...", true);
  ThrowIfCancelled();
  // Both flags go into one save and undo the hidden, locked state set by CreateOptions. A private
  // room is unlocked as well but stays out of searches.
  room->HostControls().SetPrivate(!makePublic);
  room->HostControls().SetLocked(false);
  co_await room->HostControls().SaveAsync();
  ThrowIfCancelled();
  if (currentSession_ != room) throw engine::InvalidOperationException("Session ended while opening the room.");
}

// Failures are logged and give an empty list, so a caller cannot tell an error from having no open
// rooms.
engine::Task<std::vector<sessions::RoomSummary>> SessionManager::GetPublicSessions() {
  std::vector<sessions::RoomSummary> open;
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
    std::vector<sessions::RoomSummary> rooms = co_await RoomsOf(device()).QueryAsync(CreateVersionFilters());
    // The filters do not cover locks or passwords, so those rooms are sorted out here, along with
    // any reported as full.
    for (sessions::RoomSummary& room : rooms)
      if (!room.isLocked && !room.hasPassword && room.availableSlots >= 1) open.push_back(std::move(room));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    device().log().Error(engine::DescribeException(failure));
    open.clear();
  }
  co_return open;
}

}  // namespace hummbox::multiplayer
