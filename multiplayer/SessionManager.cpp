#include "multiplayer/SessionManager.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "multiplayer/RoomMatch.h"
#include "multiplayer/RoomPlayer.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "platform/sessions/OnlineServices.h"
#include "platform/sessions/SessionServiceException.h"
#include "profile/PlayerDataManager.h"
#include "services/AuthenticationManager.h"

namespace hummbox::multiplayer {

namespace {

template <class T>
bool Running(const engine::Task<T>& task) {
  return task.IsValid() && !task.IsCompleted();
}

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
constexpr double kShutdownWaitSeconds = 15;
constexpr double kMinimumGameReadySeconds = 5;
// Hiding a room whose lock failed to save: how many more tries, this far apart.
constexpr int kHideRetries = 3;
constexpr double kHideRetrySeconds = 2;

sessions::RoomProperty IndexedProperty(std::string value, sessions::IndexSlot slot) {
  return sessions::RoomProperty{std::move(value), sessions::Visibility::Public, slot};
}

sessions::RoomService& RoomsOf(engine::Device& device) {
  return sessions::OnlineServices::Of(device).Rooms();
}

// A template is a builder, so it is looked at in a built copy: under an inactive holder nothing
// of it wakes, and the copy goes at once. One that fails to build is no usable template either.
bool IsNetworkedPlayerTemplate(engine::Device& device, const engine::Prefab* prefab) {
  if (!prefab) return false;
  engine::GameObject* holder = device.CreateObject("PlayerTemplateCheck");
  holder->SetActive(false);
  bool usable = false;
  try {
    engine::GameObject* root = device.Instantiate(*prefab, holder);
    usable = root && root->GetComponent<net::NetObject>() && root->GetComponent<RoomPlayer>();
  } catch (...) {
    device.log().Error("[SessionManager] The player template failed to build: " +
                       engine::DescribeException(std::current_exception()));
  }
  device.DestroyImmediate(holder);
  return usable;
}

}  // namespace

SessionManager* SessionManager::Instance() {
  return engine::CurrentInstance<SessionManager>();
}

void SessionManager::Awake() {
  if (!engine::ClaimPersistentInstance(this)) return;
  StartUpAsync();
}

engine::Task<void> SessionManager::StartUpAsync() {
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  // The start screen waits on the same chain and shows why; here it is only logged.
  if (failure) device().log().Error(engine::DescribeException(failure));
}

std::string SessionManager::VersionCodeText() const {
  const shell::ImitorSoundUpdater* updater = soundUpdater.Get();
  return std::to_string(MultiplayerVersionCode) + ":" +
         (updater && updater->LoadedVersion() ? *updater->LoadedVersion() : std::string());
}

void SessionManager::OnDestroy() {
  destroyed_ = true;
  cancelSessionOperation_ = true;
  UnregisterNetworkCallbacks();
  device().ClearInstance(this);
}

engine::Task<void> SessionManager::InitializeAsync() {
  shell::ImitorSoundUpdater* updater = soundUpdater.Get();
  if (initialized_ && AuthenticationManager::IsSignedIn() && updater && updater->IsReady())
    return engine::Task<void>::CompletedTask();
  if (!m_InitializationTask.IsValid() || m_InitializationTask.IsCompleted())
    m_InitializationTask = InitializeSessionServicesAsync();
  return m_InitializationTask;
}

engine::Task<void> SessionManager::InitializeSessionServicesAsync() {
  co_await engine::Yield();
  initialized_ = false;
  std::string failureText = "Authentication failed. Please try again.";
  std::exception_ptr failure;
  try {
    ReportInitializationStatus("Authenticating...", true);
    co_await AuthenticationManager::InitializeAsync();
    if (!AuthenticationManager::IsSignedIn())
      throw engine::InvalidOperationException("Authentication completed without signing in.");

    failureText = "Failed to load player data. Please try again.";
    ReportInitializationStatus("Signed in. Loading player data...", true);
    profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
    if (!profile) throw engine::InvalidOperationException("Add an active PlayerDataManager to the startup scene.");
    co_await profile->InitializeAsync();

    failureText = "Failed to initialize multiplayer. Please try again.";
    ReportInitializationStatus("Synchronizing player name...", true);
    co_await SynchronizePlayerNameAsync();

    failureText = "Failed to update sounds. Check your connection and retry.";
    ReportInitializationStatus("Checking sound library...", true);
    if (!soundUpdater) soundUpdater = device().FindObjectOfType<shell::ImitorSoundUpdater>();
    if (!soundUpdater) throw engine::InvalidOperationException("Add ImitorSoundUpdater to the startup scene.");
    co_await soundUpdater->InitializeAsync();

    initialized_ = true;
    ReportInitializationStatus("", false);
    device().log().Info("[SessionManager] Multiplayer initialized. Player ID: " +
                        AuthenticationManager::PlayerId().value_or(""));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ReportInitializationStatus(failureText, false);
    std::rethrow_exception(failure);
  }
}

void SessionManager::ReportInitializationStatus(const std::string& message, bool inProgress) {
  initializationStatus_ = message;
  initializing_ = inProgress;
  InitializationStatusChanged.Invoke(message, inProgress);
}

void SessionManager::ReportSessionStatus(const std::string& message, bool inProgress) {
  if (message == sessionStatus_ && inProgress == sessionStatusInProgress_) return;
  sessionStatus_ = message;
  sessionStatusInProgress_ = inProgress;
  SessionStatusChanged.Invoke(message, inProgress);
}

engine::Task<void> SessionManager::SynchronizePlayerNameAsync() {
  if (!AuthenticationManager::IsSignedIn()) co_return;
  std::string name = GetLocalPlayerName();
  std::exception_ptr failure;
  try {
    co_await AuthenticationManager::UpdatePlayerNameAsync(name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    device().log().Warning("[SessionManager] Could not synchronize player name: " + engine::MessageOf(failure));
  else
    device().log().Info("[SessionManager] Player name synchronized: " + name);
}

void SessionManager::BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers) {
  inRoom_ = true;
  isHost_ = isHost;
  matchLocked_ = false;
  sessionCode_ = std::move(code);
  maxPlayers_ = maxPlayers;
}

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
  if (net && net->IsConnected() && !net->ConnectedIds().empty())
    return static_cast<std::int32_t>(net->ConnectedIds().size());
  return currentSession_->PlayerCount();
}

sessions::RoomCreateOptions SessionManager::CreateOptions(const std::string& name, std::int32_t capacity,
                                                          bool isPrivate, const std::optional<std::string>& password) {
  if (capacity < 2 || capacity > 4) throw engine::ArgumentOutOfRangeException("Rooms support 2 to 4 players.");
  sessions::RoomCreateOptions options;
  options.name = engine::text::IsBlank(name) ? m_DefaultSessionName : engine::text::Trim(name);
  options.maxPlayers = capacity;
  // Hidden and closed until the host stands ready and opens it.
  options.isLocked = true;
  options.isPrivate = true;
  char instance[33];
  engine::Random& random = device().random();
  std::snprintf(instance, sizeof instance, "%08x%08x%08x%08x", random.NextUInt(), random.NextUInt(), random.NextUInt(),
                random.NextUInt());
  options.properties[VersionPropertyKey] = IndexedProperty(VersionCodeText(), sessions::IndexSlot::Slot1);
  options.properties[QuickPlayPropertyKey] = IndexedProperty(isPrivate ? "0" : "1", sessions::IndexSlot::Slot2);
  options.properties[RoomInstancePropertyKey] = IndexedProperty(instance, sessions::IndexSlot::Slot3);
  if (password && !engine::text::IsBlank(*password)) options.password = engine::text::Trim(*password);
  options.playerProperties[PlayerNamePropertyKey] =
      sessions::PlayerProperty{GetLocalPlayerName(), sessions::Visibility::Member};
  return options;
}

std::vector<sessions::RoomFilter> SessionManager::CreateVersionFilters() const {
  std::vector<sessions::RoomFilter> filters;
  filters.push_back({sessions::FilterField::Slot1, sessions::FilterOp::Eq, VersionCodeText()});
  filters.push_back({sessions::FilterField::Slot2, sessions::FilterOp::Eq, "1"});
  filters.push_back({sessions::FilterField::AvailableSlots, sessions::FilterOp::Ge, "1"});
  return filters;
}

std::vector<sessions::RoomFilter> SessionManager::CreateQuickPlayFilters() const {
  std::vector<sessions::RoomFilter> filters = CreateVersionFilters();
  for (const std::string& id : failedQuickPlayRooms_)
    filters.push_back({sessions::FilterField::Slot3, sessions::FilterOp::Ne, id});
  return filters;
}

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
  std::int32_t capacity = isPrivate ? (maxPlayers > 0 ? maxPlayers : 4) : PublicRoomSize;
  std::optional<std::string> roomPassword = isPrivate ? password : std::nullopt;
  return RunSessionOperation(
      [this, sessionName, capacity, isPrivate, roomPassword] {
        return CreateRoomStepAsync(sessionName, capacity, isPrivate, roomPassword);
      },
      !isPrivate, false);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreatePublicSession(std::string sessionName,
                                                                                  std::int32_t) {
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
  return RunSessionOperation([this] { return QuickPlayStepAsync(); }, true, true);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::CreateRoomStepAsync(std::string name,
                                                                                  std::int32_t capacity, bool isPrivate,
                                                                                  std::optional<std::string> password) {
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
  co_return co_await RoomsOf(device()).JoinByCodeAsync(engine::text::ToUpperAscii(engine::text::Trim(code)),
                                                       std::move(options));
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::QuickPlayStepAsync() {
  ReportSessionStatus("Searching for public rooms...", true);
  sessions::QuickMatchOptions match;
  match.filters = CreateQuickPlayFilters();
  match.timeoutSeconds = QuickPlaySearchSeconds;
  match.createIfNotFound = true;
  sessions::RoomCreateOptions create = CreateOptions(m_DefaultSessionName, PublicRoomSize, false, std::nullopt);
  co_return co_await RoomsOf(device()).MatchOrCreateAsync(std::move(match), std::move(create));
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::RunSessionOperation(Acquire acquire,
                                                                                  bool publishWhenHostReady,
                                                                                  bool retryQuickPlay) {
  if (destroyed_ || IsSessionBusy() || inRoom_)
    return engine::Task<std::shared_ptr<sessions::Room>>::FromResult(std::shared_ptr<sessions::Room>());
  cancelSessionOperation_ = false;
  joinConnectionLost_ = false;
  failedQuickPlayRooms_.clear();
  lastJoinError_.reset();
  sessionOperation_ = RunSessionOperationCore(std::move(acquire), publishWhenHostReady, retryQuickPlay);
  return sessionOperation_;
}

void SessionManager::ThrowIfCancelled() const {
  if (destroyed_ || cancelSessionOperation_)
    throw engine::OperationCanceledException("The room operation was cancelled.");
  if (joinConnectionLost_) throw RoomUnavailableException("Host disconnected while joining.");
}

bool SessionManager::IsRetryableRoomFailure(const std::exception_ptr& error) const {
  if (joinConnectionLost_) return true;
  if (!error) return false;
  return IsKind<RoomUnavailableException>(error) || IsKind<sessions::SessionServiceException>(error) ||
         IsKind<engine::TimeoutException>(error);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionManager::RunSessionOperationCore(Acquire acquire,
                                                                                      bool publishWhenHostReady,
                                                                                      bool retryQuickPlay) {
  co_await engine::Yield();
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
    const int attempts = retryQuickPlay ? QuickPlayAttempts : 1;
    for (int attempt = 1;; ++attempt) {
      ThrowIfCancelled();
      hostGameSceneLoaded_ = false;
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
      if (!retryQuickPlay || attempt >= attempts || destroyed_ || cancelSessionOperation_ ||
          !IsRetryableRoomFailure(attemptFailure))
        std::rethrow_exception(attemptFailure);

      device().log().Warning(engine::text::Format("[SessionManager] Quick Play attempt {0}/{1} failed: {2}", attempt,
                                                  attempts, engine::MessageOf(attemptFailure)));
      RememberFailedQuickPlayRoom();
      co_await CloseSessionCoreAsync(true);
      joinConnectionLost_ = false;
      ThrowIfCancelled();
      ReportSessionStatus(engine::text::Format("Room unavailable. Searching again ({0}/{1})...", attempt + 1, attempts),
                          true);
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
    co_await CloseSessionCoreAsync(true);
  } catch (...) {
    closeFailure = std::current_exception();
  }
  if (closeFailure) device().log().Error(engine::DescribeException(closeFailure));
  ReportSessionStatus(*lastJoinError_, false);
  co_return std::shared_ptr<sessions::Room>();
}

engine::Task<void> SessionManager::RunAttemptAsync(const Acquire& acquire, bool publishWhenHostReady) {
  ThrowIfCancelled();
  currentSession_ = co_await acquire();
  if (currentSession_) {
    inRoom_ = true;
    sessionCode_ = currentSession_->Code();
  }
  ThrowIfCancelled();
  if (!currentSession_) throw RoomUnavailableException("The selected room is no longer available.");
  const auto& properties = currentSession_->Properties();
  auto version = properties.find(VersionPropertyKey);
  if (version == properties.end() || version->second.value != VersionCodeText())
    throw engine::InvalidOperationException("Room version differs. All players need the same build and sound library.");
  RegisterNetworkCallbacks();
  co_await WaitForGameAsync();
  ThrowIfCancelled();
  if (currentSession_ && currentSession_->IsHost()) co_await OpenCreatedRoomAsync(publishWhenHostReady);
  ThrowIfCancelled();
  ReportSessionStatus("Room ready.", false);
}

engine::Task<void> SessionManager::WaitForNetworkShutdownAsync() {
  auto* net = device().FindService<net::NetCore>();
  const double deadline = device().time().RealtimeNow() + kShutdownWaitSeconds;
  for (;;) {
    if (!net || (!net->IsRunning() && !net->IsShuttingDown())) co_return;
    if (device().time().RealtimeNow() >= deadline)
      throw engine::TimeoutException("Previous network did not stop; new connection was blocked.");
    co_await engine::Yield();
  }
}

void SessionManager::ValidateNetworkConfiguration() {
  auto* net = device().FindService<net::NetCore>();
  if (!net) throw engine::InvalidOperationException("Add the networking manager (NetCore) to the device.");
  if (net->IsRunning() || net->IsShuttingDown())
    throw engine::InvalidOperationException("Previous network is still running.");
  if (!net->Config().sceneSync)
    throw engine::InvalidOperationException("Switch the networking layer's scene sync on in every build.");
  if (!device().scenes().IsInBuild(m_GameSceneName) || !device().scenes().IsInBuild(m_MainMenuSceneName))
    throw engine::InvalidOperationException("Add Game and MainMenu scenes to the build scene list.");
  if (!IsNetworkedPlayerTemplate(device(), m_PlayerPrefab.get()))
    throw engine::InvalidOperationException("Set a player template with a NetObject and an ImitorPlayer.");
  net->Config().version = MultiplayerVersionCode;
}

void SessionManager::RegisterNetworkCallbacks() {
  auto* net = device().FindService<net::NetCore>();
  if (!net) return;
  if (net != callbacksCore_) {
    UnregisterNetworkCallbacks();
    callbacksCore_ = net;
    net->ClientConnected.Subscribe(this, &SessionManager::HandleClientConnected);
    net->ClientDisconnected.Subscribe(this, &SessionManager::HandleClientDisconnected);
    net->TransportFailure.Subscribe(this, &SessionManager::OnTransportFailure);
  }
  net::SceneSync* scenes = net->Scenes();
  if (scenes && scenes != callbacksScene_) {
    UnregisterSceneCallbacks();
    callbacksScene_ = scenes;
    scenes->SceneLoaded.Subscribe(this, &SessionManager::HandleNetworkSceneLoadComplete);
    scenes->PeerSynced.Subscribe(this, &SessionManager::HandleSynchronizeComplete);
  }
}

void SessionManager::UnregisterNetworkCallbacks() {
  UnregisterSceneCallbacks();
  if (!callbacksCore_) return;
  // The manager is a device service and outlives the scenes; a replaced one is not touched.
  if (device().FindService<net::NetCore>() == callbacksCore_) {
    callbacksCore_->ClientConnected.UnsubscribeAll(this);
    callbacksCore_->ClientDisconnected.UnsubscribeAll(this);
    callbacksCore_->TransportFailure.UnsubscribeAll(this);
  }
  callbacksCore_ = nullptr;
}

void SessionManager::UnregisterSceneCallbacks() {
  if (!callbacksScene_) return;
  // The scene handler lives inside its networking manager.
  if (auto* net = device().FindService<net::NetCore>(); net && net->Scenes() == callbacksScene_) {
    callbacksScene_->SceneLoaded.UnsubscribeAll(this);
    callbacksScene_->PeerSynced.UnsubscribeAll(this);
  }
  callbacksScene_ = nullptr;
}

void SessionManager::OnTransportFailure(const std::string& reason) {
  // The host lost its own relay link: nobody can reach the room any more, so it is left (and
  // deleted). During an operation the readiness wait sees the network gone.
  if (!inRoom_ || Running(sessionOperation_) || Running(leaveOperation_)) return;
  device().log().Warning("[SessionManager] The host's connection failed: " + reason);
  LeaveSession();
}

void SessionManager::QueueSpawn(net::ClientId clientId) {
  if (leaving_) return;
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsServer() || RejectLateClient(clientId)) return;
  if (std::find(pendingSpawns_.begin(), pendingSpawns_.end(), clientId) == pendingSpawns_.end())
    pendingSpawns_.push_back(clientId);
}

void SessionManager::HandleClientConnected(net::ClientId clientId) {
  QueueSpawn(clientId);
}

void SessionManager::HandleSynchronizeComplete(net::ClientId clientId) {
  QueueSpawn(clientId);
}

void SessionManager::HandleNetworkSceneLoadComplete(net::ClientId clientId, std::string scene, net::LoadMode) {
  if (scene != m_GameSceneName) return;
  auto* net = device().FindService<net::NetCore>();
  if (net && net->IsServer() && clientId == net->LocalId()) hostGameSceneLoaded_ = true;
  QueueSpawn(clientId);
}

void SessionManager::HandleClientDisconnected(net::ClientId clientId) {
  pendingSpawns_.erase(std::remove(pendingSpawns_.begin(), pendingSpawns_.end(), clientId), pendingSpawns_.end());
  matchClients_.erase(std::remove(matchClients_.begin(), matchClients_.end(), clientId), matchClients_.end());
  auto* net = device().FindService<net::NetCore>();
  // A member hears of every peer that goes; only the end of its own link means the host is gone.
  // (The layer keeps the local id after it has stopped itself.)
  if (leaving_ || !net || net->IsServer() || clientId != net->LocalId()) return;
  if (!Running(sessionOperation_)) device().log().Warning("[SessionManager] Lost the connection to the host.");
  HandleHostClosedRoom();
}

void SessionManager::HandleHostClosedRoom() {
  auto* net = device().FindService<net::NetCore>();
  if (leaving_ || (net && net->IsServer())) return;
  if (Running(sessionOperation_)) {
    // The running attempt fails at its next check; quick play tries another room.
    joinConnectionLost_ = true;
    return;
  }
  LeaveAndLogAsync();
}

engine::Task<void> SessionManager::LeaveAndLogAsync() {
  std::exception_ptr failure;
  try {
    co_await LeaveSession();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) device().log().Error(engine::DescribeException(failure));
}

bool SessionManager::RejectLateClient(net::ClientId clientId) {
  auto* net = device().FindService<net::NetCore>();
  if (!matchLocked_ || !net || !net->IsServer()) return false;
  if (std::find(matchClients_.begin(), matchClients_.end(), clientId) != matchClients_.end()) return false;
  net->Disconnect(clientId);
  return true;
}

bool SessionManager::IsLocalPlayerReady() {
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsConnected() || device().scenes().ActiveSceneName() != m_GameSceneName) return false;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return false;
  if (net->IsServer() && !hostGameSceneLoaded_) return false;
  net::PeerInfo* local = net->LocalPeer();
  net::NetObject* object = local ? local->playerObject.Get() : nullptr;
  if (!object || !object->IsSpawned()) return false;
  auto* player = object->GetComponent<RoomPlayer>();
  return player && player->IsSeated();
}

engine::Task<void> SessionManager::WaitForGameAsync() {
  auto* net = device().FindService<net::NetCore>();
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
    if (!hostLoadStarted && currentSession_->IsHost() && net->IsServer()) {
      hostLoadStarted = true;
      if (device().scenes().ActiveSceneName() != m_GameSceneName) {
        ReportSessionStatus("Loading game scene...", true);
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
  std::shared_ptr<sessions::Room> room = currentSession_;
  auto* net = device().FindService<net::NetCore>();
  // On the host the readiness includes its own load of the game scene.
  bool ready = room && room->IsHost() && net && net->IsServer() && !net->IsShuttingDown() && IsLocalPlayerReady();
  if (!ready) throw engine::InvalidOperationException("Host is not ready; room was not opened.");
  ReportSessionStatus(makePublic ? "Publishing public room..." : "Opening private room...", true);
  ThrowIfCancelled();
  room->HostControls().SetPrivate(!makePublic);
  room->HostControls().SetLocked(false);
  co_await room->HostControls().SaveAsync();
  ThrowIfCancelled();
  if (currentSession_ != room) throw engine::InvalidOperationException("Session ended while opening the room.");
}

engine::Task<std::vector<sessions::RoomSummary>> SessionManager::GetPublicSessions() {
  std::vector<sessions::RoomSummary> open;
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
    std::vector<sessions::RoomSummary> rooms = co_await RoomsOf(device()).QueryAsync(CreateVersionFilters());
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

void SessionManager::ClearRoomState() {
  currentSession_.reset();
  privateBeforeHiding_.reset();
  inRoom_ = false;
  isHost_ = false;
  matchLocked_ = false;
  matchClients_.clear();
  sessionCode_.clear();
  maxPlayers_ = 0;
  pendingSpawns_.clear();
}

engine::Task<void> SessionManager::CloseSessionCoreAsync(bool returnToMenu) {
  leaving_ = true;
  ReportSessionStatus("Leaving room...", true);
  std::shared_ptr<sessions::Room> room = currentSession_;
  UnregisterNetworkCallbacks();
  ClearRoomState();
  hostGameSceneLoaded_ = false;
  std::exception_ptr failure;
  try {
    if (room) co_await room->LeaveAsync();  // the host deletes the room
  } catch (...) {
    failure = std::current_exception();
  }
  // A leave the service refused still ends this device's part: the network stops, the menu loads.
  if (failure) device().log().Warning("Service cleanup failed: " + engine::MessageOf(failure));
  failure = nullptr;
  try {
    if (auto* net = device().FindService<net::NetCore>(); net && net->IsRunning() && !net->IsShuttingDown())
      net->Shutdown();
    co_await WaitForNetworkShutdownAsync();
    if (returnToMenu && !destroyed_ && device().scenes().ActiveSceneName() != m_MainMenuSceneName)
      device().scenes().LoadScene(m_MainMenuSceneName);
  } catch (...) {
    failure = std::current_exception();
  }
  leaving_ = false;
  ReportSessionStatus("", false);
  if (failure) std::rethrow_exception(failure);
}

bool SessionManager::CanChangeLock() const {
  auto* net = device().FindService<net::NetCore>();
  return !IsSessionBusy() && inRoom_ && IsHost() && net && net->IsServer();
}

void SessionManager::SnapshotMatchClients() {
  matchClients_.clear();
  if (auto* net = device().FindService<net::NetCore>(); net && net->IsServer()) matchClients_ = net->ConnectedIds();
}

engine::Task<bool> SessionManager::LockSessionForMatchAsync() {
  if (Running(lockOperation_)) return lockOperation_;
  if (!CanChangeLock()) return engine::Task<bool>::FromResult(false);
  // Locked at once, so that a client connecting during the save is already turned away.
  if (!matchLocked_) {
    matchLocked_ = true;
    SnapshotMatchClients();
  }
  lockOperation_ = LockCoreAsync();
  return lockOperation_;
}

engine::Task<bool> SessionManager::LockCoreAsync() {
  co_await engine::Yield();
  std::shared_ptr<sessions::Room> room = currentSession_;
  if (!room) co_return !cancelSessionOperation_ && !destroyed_;  // a room made without the room client
  std::exception_ptr failure;
  try {
    room->HostControls().SetLocked(true);
    co_await room->HostControls().SaveAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return !cancelSessionOperation_ && !destroyed_;
  // The local lock stays: late joiners are still turned away.
  lastJoinError_ = "Could not lock the room. Leave and create another room.";
  device().log().Error(engine::DescribeException(failure));
  ReportSessionStatus(*lastJoinError_, false);
  if (!Running(hideRetry_)) hideRetry_ = RetryHidingLockedRoomAsync(room);
  co_return false;
}

engine::Task<void> SessionManager::RetryHidingLockedRoomAsync(std::shared_ptr<sessions::Room> room) {
  for (int attempt = 1; attempt <= kHideRetries; ++attempt) {
    co_await engine::Delay(kHideRetrySeconds, true);
    // A lock, unlock or leave now owns the room's flags; a new room is not this one's business.
    if (currentSession_ != room || !matchLocked_ || leaving_ || destroyed_ || Running(lockOperation_) ||
        Running(unlockOperation_) || Running(leaveOperation_))
      co_return;
    if (!privateBeforeHiding_) privateBeforeHiding_ = room->IsPrivate();
    room->HostControls().SetPrivate(true);
    room->HostControls().SetLocked(true);
    std::exception_ptr failure;
    hideSaveRunning_ = true;
    try {
      co_await room->HostControls().SaveAsync();
    } catch (...) {
      failure = std::current_exception();
    }
    hideSaveRunning_ = false;
    if (!failure) {
      device().log().Info("[SessionManager] The locked room is hidden from searches again.");
      co_return;
    }
    device().log().Warning(engine::text::Format("[SessionManager] Hiding the locked room failed ({0}/{1}): {2}",
                                                attempt, kHideRetries, engine::MessageOf(failure)));
  }
}

engine::Task<bool> SessionManager::UnlockSessionForLobbyAsync() {
  if (Running(unlockOperation_)) return unlockOperation_;
  auto* match = RoomMatch::Current();
  if (!CanChangeLock() || !match || !match->MayUnlockRoom()) return engine::Task<bool>::FromResult(false);
  unlockOperation_ = UnlockCoreAsync();
  return unlockOperation_;
}

engine::Task<bool> SessionManager::UnlockCoreAsync() {
  co_await engine::Yield();
  // A retried hiding of the room is saved first, so that it cannot land after the reopening.
  while (hideSaveRunning_) co_await engine::Yield();
  std::shared_ptr<sessions::Room> room = currentSession_;
  if (cancelSessionOperation_ || destroyed_ || !inRoom_) co_return false;
  ReportSessionStatus("Reopening room...", true);
  matchLocked_ = false;
  matchClients_.clear();
  std::exception_ptr failure;
  try {
    if (room) {
      room->HostControls().SetLocked(false);
      if (privateBeforeHiding_) room->HostControls().SetPrivate(*privateBeforeHiding_);
      co_await room->HostControls().SaveAsync();
      privateBeforeHiding_.reset();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    if (currentSession_ != room || cancelSessionOperation_ || destroyed_) co_return false;
    lastJoinError_.reset();
    ReportSessionStatus("Room open.", false);
    co_return true;
  }
  matchLocked_ = true;
  SnapshotMatchClients();
  lastJoinError_ = "Could not reopen the room. Returning to the menu.";
  device().log().Error(engine::DescribeException(failure));
  ReportSessionStatus(*lastJoinError_, false);
  co_return false;
}

engine::Task<void> SessionManager::LeaveSession() {
  if (Running(leaveOperation_)) return leaveOperation_;
  cancelSessionOperation_ = true;
  leaveOperation_ = LeaveSessionCoreAsync();
  return leaveOperation_;
}

engine::Task<void> SessionManager::LeaveSessionCoreAsync() {
  co_await engine::Yield();
  if (Running(sessionOperation_)) {
    // The operation sees the cancellation and closes its own room on its way out.
    engine::Task<std::shared_ptr<sessions::Room>> operation = sessionOperation_;
    co_await operation;
  }
  if (Running(lockOperation_)) {
    engine::Task<bool> lock = lockOperation_;
    co_await lock;
  }
  if (Running(unlockOperation_)) {
    engine::Task<bool> unlock = unlockOperation_;
    co_await unlock;
  }
  co_await CloseSessionCoreAsync(true);
}

std::string SessionManager::GetLocalPlayerName() {
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile) return "Player";
  std::string name = profile->PlayerName();
  if (engine::text::IsBlank(name)) return "Player";
  return engine::text::Trim(name);
}

bool SessionManager::TrySpawnPlayer(net::ClientId clientId) {
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsServer()) return true;
  net::PeerInfo* peer = net->Peer(clientId);
  if (!peer || peer->playerObject) return true;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return false;
  std::int32_t slot = match->GetPlayerIndexForClient(clientId);
  if (slot < 0) return false;

  engine::GameObject* point = match->GetSpawnPoint(clientId);
  net::NetObject* object = nullptr;
  bool isHost = clientId == net->LocalId();
  std::string failure;
  try {
    if (!m_PlayerPrefab) throw std::runtime_error("no player template is set");
    object = net::NetObject::Instantiate(*m_PlayerPrefab, point ? point->transform().position() : engine::Vec3{},
                                         point ? point->transform().rotation() : engine::Quat::Identity());
    auto* player = object ? object->GetComponent<RoomPlayer>() : nullptr;
    if (!player) throw std::runtime_error("the player template lacks a NetObject or an ImitorPlayer");
    if (!object->SpawnAsPlayer(clientId)) throw std::runtime_error("it could not be spawned");
    std::string name = isHost ? GetLocalPlayerName() : engine::text::Format("Player {0}", slot + 1);
    player->InitializeServer(slot, name);
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
  }

  device().log().Error(
      engine::text::Format("[SessionManager] Player object for client {0} failed: {1}", clientId, failure));
  if (object) {
    if (object->IsSpawned())
      object->Despawn(true);
    else
      device().Destroy(&object->gameObject());
  }
  if (isHost)
    HandleFatalHostSpawnError();
  else
    net->Disconnect(clientId);
  return true;
}

void SessionManager::HandleFatalHostSpawnError() {
  LeaveAndLogAsync();
}

void SessionManager::Update() {
  if (Instance() != this || leaving_) return;
  SpawnPendingPlayers();
}

void SessionManager::SpawnPendingPlayers() {
  auto* net = device().FindService<net::NetCore>();
  if (pendingSpawns_.empty() || !net || !net->IsServer() || !inRoom_) return;
  if (device().scenes().ActiveSceneName() != m_GameSceneName) return;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return;
  std::deque<net::ClientId> batch;
  batch.swap(pendingSpawns_);
  std::deque<net::ClientId> waiting;
  for (net::ClientId id : batch) {
    const auto& connected = net->ConnectedIds();
    if (std::find(connected.begin(), connected.end(), id) == connected.end() || RejectLateClient(id)) continue;
    if (!TrySpawnPlayer(id)) waiting.push_back(id);
    if (!inRoom_) return;  // the host's own player failed: the room is being left
  }
  // Those still waiting keep their place ahead of clients that connected meanwhile.
  pendingSpawns_.insert(pendingSpawns_.begin(), waiting.begin(), waiting.end());
}

}  // namespace hummbox::multiplayer
