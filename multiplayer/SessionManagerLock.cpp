// The room controller's lock and leave: locking the room for a match, hiding it again after a
// failed save, reopening it in the lobby, and the one close routine every leave goes through.
#include <exception>

#include "multiplayer/RoomMatch.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"

namespace hummbox::multiplayer {

namespace {

// Hiding a room whose lock failed to save: how many more tries, this far apart.
constexpr int kHideRetries = 3;
constexpr double kHideRetrySeconds = 2;

}  // namespace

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

}  // namespace hummbox::multiplayer
