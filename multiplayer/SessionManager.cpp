#include "multiplayer/SessionManager.h"

#include "platform/engine/Device.h"
#include "platform/net/NetCore.h"

namespace hummbox::multiplayer {

SessionManager* SessionManager::Instance() {
  auto* device = engine::Device::CurrentOrNull();
  return device ? device->GetInstance<SessionManager>() : nullptr;
}

void SessionManager::Awake() {
  if (auto* existing = device().GetInstance<SessionManager>(); existing && existing != this) {
    device().Destroy(&gameObject());
    return;
  }
  device().SetInstance(this);
  device().DontDestroyOnLoad(&gameObject());
}

void SessionManager::OnDestroy() { device().ClearInstance(this); }

void SessionManager::BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers) {
  inRoom_ = true;
  isHost_ = isHost;
  matchLocked_ = false;
  sessionCode_ = std::move(code);
  maxPlayers_ = maxPlayers;
}

engine::Task<bool> SessionManager::LockSessionForMatchAsync() {
  if (busy_ || !inRoom_ || !isHost_) return engine::Task<bool>::FromResult(false);
  matchLocked_ = true;
  return engine::Task<bool>::FromResult(true);
}

engine::Task<bool> SessionManager::UnlockSessionForLobbyAsync() {
  if (busy_ || !inRoom_ || !isHost_) return engine::Task<bool>::FromResult(false);
  matchLocked_ = false;
  return engine::Task<bool>::FromResult(true);
}

engine::Task<void> SessionManager::LeaveSession() {
  inRoom_ = false;
  isHost_ = false;
  matchLocked_ = false;
  sessionCode_.clear();
  if (auto* net = device().FindService<net::NetCore>(); net && net->IsRunning()) net->Shutdown();
  if (device().scenes().IsInBuild(m_MainMenuSceneName)) device().scenes().LoadScene(m_MainMenuSceneName);
  return engine::Task<void>::CompletedTask();
}

}  // namespace hummbox::multiplayer
