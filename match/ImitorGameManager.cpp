/*
 * Holds the match controller's lifecycle, its lookups of players and spawn slots, and the lobby's
 * choice of sound theme. Awake registers the controller on the device; OnSpawned hooks up the
 * value handlers, resets the host's values and announces the state and round found; OnDespawned
 * and OnDestroy undo the registrations. Later changes of the replicated values reach listeners
 * through the handlers, which log them and raise the events. Spawn slots live only in the host's
 * map, from the first request until the client disconnects or the object spawns or despawns.
 */
#include "match/ImitorGameManager.h"

#include <algorithm>

#include "match/DesignerMinimum.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorUIManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::match {

using engine::text::Format;

ImitorGameManager* ImitorGameManager::Instance() { return engine::CurrentInstance<ImitorGameManager>(); }

// Keeps the device's instance and the room's registered match in step: both are set together, or
// with null both are cleared for whichever controller is current. Without a current device it does
// nothing.
void ImitorGameManager::SetInstance(ImitorGameManager* controller) {
  if (auto* device = engine::Device::CurrentOrNull()) {
    if (controller) {
      device->SetInstance(controller);
      multiplayer::RoomMatch::Register(*controller);
    } else if (auto* current = device->GetInstance<ImitorGameManager>()) {
      device->ClearInstance(current);
      multiplayer::RoomMatch::Unregister(*current);
    }
  }
}

void ImitorGameManager::Log(std::string_view text) const { device().log().Info(std::string(kLogTag) + std::string(text)); }

// Lifecycle ------------------------------------------------------------------------------------

void ImitorGameManager::Awake() {
  auto* existing = device().GetInstance<ImitorGameManager>();
  // A second controller destroys its own object and returns before registering, so the first one
  // stays the device's instance.
  if (existing && existing != this) {
    device().Destroy(&gameObject());
    return;
  }
  device().SetInstance(this);
  multiplayer::RoomMatch::Register(*this);
  DesignerMinimum::Enforce(device().log(), kLogTag, "totalRounds", totalRounds, 1);
  DesignerMinimum::Enforce(device().log(), kLogTag, "minimumPlayersToStart", minimumPlayersToStart, 1);
  DesignerMinimum::Enforce(device().log(), kLogTag, "roundStartDuration", roundStartDuration, 0.0f);
  DesignerMinimum::Enforce(device().log(), kLogTag, "roundScoreDuration", roundScoreDuration, 0.0f);
  DesignerMinimum::Enforce(device().log(), kLogTag, "noTicketsPopupDuration", noTicketsPopupDuration, 0.0f);
}

void ImitorGameManager::OnSpawned() {
  ForgetSpawnSlots();
  // The flag keeps a repeated spawn from subscribing the handlers twice, which would raise each
  // event twice per change.
  if (!valueHandlersSubscribed_) {
    networkState.OnValueChanged.Subscribe(this, &ImitorGameManager::OnStateValueChanged);
    networkRound.OnValueChanged.Subscribe(this, &ImitorGameManager::OnRoundValueChanged);
    networkSelectedSoundCategoryIndex.OnValueChanged.Subscribe(this, &ImitorGameManager::OnSoundThemeValueChanged);
    valueHandlersSubscribed_ = true;
  }
  // Only the host resets the values, since it alone may write them; other peers keep what
  // replication gave them and announce that below. Starting over also forgets the used sounds, so
  // the new match can draw from the whole category.
  if (IsServer()) {
    networkState = ImitorGameState::Lobby;
    networkRound = 0;
    networkGameStarted = false;
    networkSelectedSoundCategoryIndex = GetFirstValidSoundCategoryIndex();
    usedSoundIndices.clear();
    if (auto* net = core(); net && disconnectSubscription_ == 0)
      disconnectSubscription_ = net->ClientDisconnected.Subscribe([this](net::ClientId id) { OnClientDisconnected(id); });
  }
  // Every peer, a late joiner included, announces what it finds once.
  OnStateValueChanged(ImitorGameState::Lobby, networkState.Value());
  OnRoundValueChanged(0, networkRound.Value());
}

void ImitorGameManager::OnDespawned() {
  // Slots and ticket answers belong to the connections of this spawn. Left in place, they could
  // hold spawn points or count answers for clients that are gone.
  ForgetSpawnSlots();
  ticketValidationInProgress = false;
  ticketValidationClients.clear();
  ticketValidationResponses.clear();
  ticketValidationFailed.clear();
  if (valueHandlersSubscribed_) {
    networkState.OnValueChanged.UnsubscribeAll(this);
    networkRound.OnValueChanged.UnsubscribeAll(this);
    networkSelectedSoundCategoryIndex.OnValueChanged.UnsubscribeAll(this);
    valueHandlersSubscribed_ = false;
  }
  if (disconnectSubscription_ != 0) {
    // The manager is a device service and outlives the scene, but may be absent in tests.
    if (auto* net = device().FindService<net::NetCore>()) net->ClientDisconnected.Unsubscribe(disconnectSubscription_);
    // An id of 0 means no subscription. Resetting it keeps OnDestroy from unsubscribing again and
    // lets a later spawn subscribe anew.
    disconnectSubscription_ = 0;
  }
  device().ClearInstance(this);
  multiplayer::RoomMatch::Unregister(*this);
}

void ImitorGameManager::OnDestroy() {
  // Destroyed without a despawn (a scene torn down offline): leave no handler behind.
  if (disconnectSubscription_ != 0) {
    if (auto* net = device().FindService<net::NetCore>()) net->ClientDisconnected.Unsubscribe(disconnectSubscription_);
    disconnectSubscription_ = 0;
  }
  device().ClearInstance(this);
  multiplayer::RoomMatch::Unregister(*this);
}

// Notifications -------------------------------------------------------------------------------

void ImitorGameManager::OnStateValueChanged(ImitorGameState, ImitorGameState now) {
  Log(Format("State: {0} | Round: {1}", ToString(now), networkRound.Value()));
  StateChanged.Invoke(now);
}

void ImitorGameManager::OnRoundValueChanged(std::int32_t, std::int32_t now) {
  Log(Format("Round: {0}", now));
  RoundChanged.Invoke(now);
}

// The value passed on is an index into the library's categories, or -1 for no theme, not a
// position among the valid ones.
void ImitorGameManager::OnSoundThemeValueChanged(std::int32_t, std::int32_t now) {
  SoundThemeChanged.Invoke(now);
  Log(Format("Sound theme changed: {0}", ToString(SelectedSoundCategory())));
}

void ImitorGameManager::OnClientDisconnected(net::ClientId clientId) {
  if (!IsServer()) return;
  // Frees the slot, so the next client without one can take this spawn point.
  playerSpawnSlots.erase(clientId);
  recordingCompletedClients.erase(clientId);
  // A client that leaves in the middle of the gate can no longer answer, so it is entered as
  // failed and as answered. With three asked and two answers in, its leaving brings the responses
  // to 3 of 3 and the wait can end instead of hanging on it.
  if (ticketValidationInProgress && ticketValidationClients.count(clientId)) {
    ticketValidationFailed.insert(clientId);
    ticketValidationResponses.insert(clientId);
  }
  Log(Format("Player disconnected: {0}. Remaining players: {1}", clientId, PlayerCount()));
}

// Reads ---------------------------------------------------------------------------------------

float ImitorGameManager::RemainingStateTime() const {
  auto* net = core();
  if (!net) return 0;
  // The replicated value is an end time, not a duration, so each peer works out the rest itself
  // without further messages. An end of 125.5 at server time 123 leaves 2.5 seconds; at 126 the
  // result is 0.
  float remaining = networkStateEndTime.Value() - static_cast<float>(net->ServerTime());
  return remaining > 0 ? remaining : 0;  // also 0 for a NaN end time
}

// Counts connections, with or without a player object, so it can be larger than the list from
// GetPlayers.
std::int32_t ImitorGameManager::PlayerCount() const {
  auto* net = core();
  return net ? static_cast<std::int32_t>(net->ConnectedIds().size()) : 0;
}

bool ImitorGameManager::IsConnected(net::ClientId clientId) const {
  auto* net = core();
  if (!net) return false;
  const auto& ids = net->ConnectedIds();
  return std::find(ids.begin(), ids.end(), clientId) != ids.end();
}

// An id left over from a loop that has ended does not count: the id must be set and its routine
// still running.
bool ImitorGameManager::IsGameLoopRunning() const {
  return gameLoopCoroutine != 0 && IsCoroutineRunning(gameLoopCoroutine);
}

ImitorUIManager* ImitorGameManager::FindHud() const { return device().FindObjectOfType<ImitorUIManager>(); }

// Players -------------------------------------------------------------------------------------

ImitorPlayer* ImitorGameManager::GetPlayer(net::ClientId clientId) const {
  auto* net = core();
  // Null is a normal answer here: the client may be unlisted, have no player object yet, or have
  // one without an ImitorPlayer. Callers must check.
  if (!net || !IsConnected(clientId)) return nullptr;
  auto* peer = net->Peer(clientId);
  auto* object = peer ? peer->playerObject.Get() : nullptr;
  return object ? object->GetComponent<ImitorPlayer>() : nullptr;
}

// Goes through GetPlayer, so it also gives none until this device's own id is among the connected
// ones.
ImitorPlayer* ImitorGameManager::GetLocalPlayer() const {
  auto* net = core();
  return net ? GetPlayer(net->LocalId()) : nullptr;
}

std::vector<ImitorPlayer*> ImitorGameManager::GetPlayers() const {
  std::vector<ImitorPlayer*> players;
  auto* net = core();
  if (!net) return players;
  for (net::ClientId id : net->ConnectedIds())
    if (auto* player = GetPlayer(id)) players.push_back(player);
  return players;
}

// Spawn slots (host) --------------------------------------------------------------------------

std::int32_t ImitorGameManager::GetPlayerIndexForClient(net::ClientId clientId) {
  // Checked before any slot is handed out, so an id that is not connected cannot occupy a spawn
  // point that no disconnect would free.
  if (!IsServer() || !core() || !IsConnected(clientId)) return -1;
  // A client that has a slot keeps it, which makes repeated calls harmless and the player index
  // stable.
  if (auto it = playerSpawnSlots.find(clientId); it != playerSpawnSlots.end()) return it->second;
  if (spawnPoints.empty()) return -1;
  // Takes the lowest free index. If 0, 1 and 2 are held and the client in 1 leaves, the next
  // newcomer gets 1. An unset spawn point is passed over but keeps its number: with entry 1 unset,
  // players get 0, 2 and 3, so indices can have gaps.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(spawnPoints.size()); ++i) {
    if (!spawnPoints[static_cast<std::size_t>(i)]) continue;
    bool held = std::any_of(playerSpawnSlots.begin(), playerSpawnSlots.end(),
                            [i](const auto& slot) { return slot.second == i; });
    if (held) continue;
    playerSpawnSlots[clientId] = i;
    return i;
  }
  device().log().Warning(Format("{0}No free spawn point for client {1}.", kLogTag, clientId));
  return -1;
}

// Asking for the point assigns a slot when the client has none, so this is not a plain read.
engine::GameObject* ImitorGameManager::GetSpawnPoint(net::ClientId clientId) {
  std::int32_t slot = GetPlayerIndexForClient(clientId);
  return slot < 0 ? nullptr : spawnPoints[static_cast<std::size_t>(slot)].Get();
}

// Sound theme ---------------------------------------------------------------------------------

std::vector<std::int32_t> ImitorGameManager::GetValidSoundCategoryIndices() const {
  std::vector<std::int32_t> valid;
  auto* library = soundCategory.Get();
  if (!library) return valid;
  const auto& list = library->Categories();
  // Keeps the library's own indices: if only categories 0 and 2 have sounds, the result is {0, 2}.
  // These are the numbers that are replicated and that GetSound takes.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(list.size()); ++i)
    if (list[static_cast<std::size_t>(i)].HasSounds()) valid.push_back(i);
  return valid;
}

std::int32_t ImitorGameManager::GetFirstValidSoundCategoryIndex() const {
  auto valid = GetValidSoundCategoryIndices();
  return valid.empty() ? -1 : valid.front();
}

std::int32_t ImitorGameManager::SoundThemeCount() const {
  return static_cast<std::int32_t>(GetValidSoundCategoryIndices().size());
}

services::SoundCategory ImitorGameManager::SelectedSoundCategory() const {
  auto* library = soundCategory.Get();
  if (!library) return services::SoundCategory::none;
  auto data = library->GetCategoryData(networkSelectedSoundCategoryIndex.Value());
  // The selected index may be -1 or name a category without sounds; both read as none.
  return data.HasSounds() ? data.Category() : services::SoundCategory::none;
}

// The lobby state and the idle loop are tested separately, so the theme is also locked when a loop
// already runs while the state still says Lobby.
bool ImitorGameManager::CanChangeSoundTheme() const {
  return IsServer() && IsSpawned() && CurrentState() == ImitorGameState::Lobby && !IsGameLoopRunning() &&
         SoundThemeCount() > 0;
}

// Steps through the valid categories only, so empty ones are never selected. With valid {0, 2, 5}
// and 5 selected, +1 gives position (2 + 1) % 3 = 0, category 0. From 0, -1 gives -1, then (-1 +
// 3) % 3 = 2, category 5.
void ImitorGameManager::SelectSoundTheme(std::int32_t direction) {
  if (!CanChangeSoundTheme()) return;
  auto valid = GetValidSoundCategoryIndices();
  auto n = static_cast<std::int32_t>(valid.size());
  if (n == 0) {
    networkSelectedSoundCategoryIndex = -1;
    return;
  }
  auto it = std::find(valid.begin(), valid.end(), networkSelectedSoundCategoryIndex.Value());
  // A selection that is not among the valid ones has no position to step from, so the first valid
  // category is taken whatever the direction.
  if (it == valid.end()) {
    networkSelectedSoundCategoryIndex = valid.front();
    return;
  }
  auto p = static_cast<std::int32_t>(it - valid.begin());
  // Wraps at both ends; the double modulo keeps a large negative direction in range.
  networkSelectedSoundCategoryIndex = valid[static_cast<std::size_t>(((p + direction % n) % n + n) % n)];
}

audio::AudioClip* ImitorGameManager::GetSound(std::int32_t categoryIndex, std::int32_t soundIndex) const {
  auto* library = soundCategory.Get();
  return library ? library->GetSound(categoryIndex, soundIndex) : nullptr;
}

// Writes the state alone. The round and the end time stay as they were, so a caller entering a
// timed state has to set networkStateEndTime itself.
void ImitorGameManager::ChangeStateServer(ImitorGameState newState) {
  if (!IsServer() || networkState.Value() == newState) return;
  networkState = newState;
}

}  // namespace hummbox::match
