#include "server/embedded/EmbeddedSignInService.h"

#include "platform/sessions/SessionServiceException.h"
#include "platform/sessions/SignInFailure.h"

namespace hummbox::server::embedded {

using sessions::ServicesState;

EmbeddedSignInService::EmbeddedSignInService(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend)
    : backend_(std::move(backend)),
      credential_(device.app().persistentDataPath(), "embedded"),
      calls_(device, sessions::SignInFailure) {}

engine::Task<void> EmbeddedSignInService::InitializeServicesAsync() {
  if (account_->state == ServicesState::Initialized) return engine::Task<void>::CompletedTask();
  if (initializing_.IsValid() && !initializing_.IsCompleted()) return initializing_;
  account_->state = ServicesState::Initializing;
  initializing_ = InitializeRun(account_, calls_.Run<void>("InitializeServices", "", [] {}));
  return initializing_;
}

engine::Task<void> EmbeddedSignInService::InitializeRun(std::shared_ptr<EmbeddedAccount> account,
                                                        engine::Task<void> call) {
  try {
    co_await call;
  } catch (...) {
    account->state = ServicesState::Uninitialized;
    throw;
  }
  account->state = ServicesState::Initialized;
}

bool EmbeddedSignInService::IsSignedIn() const {
  return account_->state == ServicesState::Initialized && account_->playerId.has_value();
}

std::optional<std::string> EmbeddedSignInService::PlayerId() const {
  return IsSignedIn() ? account_->playerId : std::nullopt;
}

std::optional<std::string> EmbeddedSignInService::PlayerName() const {
  return IsSignedIn() ? account_->name : std::nullopt;
}

void EmbeddedSignInService::SignOut() {
  account_->playerId.reset();
  account_->name.reset();
  account_->token.clear();
}

namespace {

void SignInWithCredential(EmbeddedBackend& backend, EmbeddedAccount& account,
                          const sessions::DeviceCredential& credential) {
  auto result = backend.Auth().SignInAnonymously(credential.Load());
  if (result.deviceCredential) {
    std::string error;
    if (!credential.Store(*result.deviceCredential, error))
      throw sessions::SessionServiceException("storage", "Could not keep this device's sign-in on disk.");
  }
  account.playerId = result.playerId;
  account.name = result.name;
  account.token = result.sessionToken;
  if (!account.pendingSeeds.empty()) {
    backend.SeedRecords(result.playerId, account.pendingSeeds);
    account.pendingSeeds.clear();
  }
}

}  // namespace

std::string EmbeddedSignInService::CurrentPlayer(EmbeddedBackend& backend, EmbeddedAccount& account,
                                                 const sessions::DeviceCredential& credential) {
  if (!account.playerId) throw ServiceError(ServiceStatus::Unauthorized, "unauthorized", "Not signed in.");
  if (auto id = backend.Auth().VerifyToken(account.token)) return *id;
  // The session ran out: the device credential signs the same player in again.
  SignInWithCredential(backend, account, credential);
  return backend.Auth().RequirePlayer(account.token);
}

engine::Task<void> EmbeddedSignInService::SignInAnonymouslyAsync() {
  if (account_->state != ServicesState::Initialized)
    return engine::Task<void>::FromException(std::make_exception_ptr(
        sessions::SessionServiceException("services", "Initialize the online services before signing in.")));
  return calls_.Run<void>("SignIn", "", [backend = backend_, account = account_, credential = credential_] {
    SignInWithCredential(*backend, *account, credential);
  });
}

engine::Task<std::string> EmbeddedSignInService::UpdatePlayerNameAsync(std::string name) {
  if (!IsSignedIn())
    return engine::Task<std::string>::FromException(std::make_exception_ptr(
        sessions::SessionServiceException("unauthorized", "Sign in before setting the player name.")));
  return calls_.Run<std::string>("UpdatePlayerName", name,
                                 [backend = backend_, account = account_, credential = credential_, name] {
                                   std::string player = CurrentPlayer(*backend, *account, credential);
                                   std::string stored = backend->Auth().SetName(player, name);
                                   account->name = stored;
                                   return stored;
                                 });
}

}  // namespace hummbox::server::embedded
