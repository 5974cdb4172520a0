/*
 * Signs the device's player in against the backend's auth service and keeps the session in an
 * account object shared with the other clients. Services must be initialized before signing in,
 * and a player signed in before a name is set. CurrentPlayer is how later calls learn who is
 * acting, and it renews a session whose token no longer verifies.
 */
#include "server/embedded/EmbeddedSignInService.h"

#include <filesystem>

#include "platform/sessions/SessionServiceException.h"
#include "platform/sessions/SignInFailure.h"

namespace hummbox::server::embedded {

using sessions::ServicesState;

EmbeddedSignInService::EmbeddedSignInService(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend)
    : backend_(std::move(backend)),
      credential_(device.app().persistentDataPath(), "embedded"),
      calls_(device, sessions::SignInFailure) {}

engine::Task<void> EmbeddedSignInService::InitializeServicesAsync() {
  return InitializeOnce(account_, initializing_, [this] { return calls_.Run<void>("InitializeServices", "", [] {}); });
}

void EmbeddedSignInService::ForgetDevice() {
  SignOut();
  std::error_code ec;
  // The error_code form keeps a missing or locked file from throwing; the result is ignored.
  std::filesystem::remove(credential_.path(), ec);
}

namespace {

// Shared by the first sign-in and the renewal in CurrentPlayer, so both refresh the id, name and
// token together.
void SignInWithCredential(EmbeddedBackend& backend, EmbeddedAccount& account,
                          const sessions::DeviceCredential& credential) {
  auto result = backend.Auth().SignInAnonymously(credential.Load());
  // A credential handed out by the server is stored before the account is touched, so a failed
  // write leaves the account as it was.
  if (result.deviceCredential) {
    std::string error;
    if (!credential.Store(*result.deviceCredential, error))
      throw sessions::SessionServiceException("storage", "Could not keep this device's sign-in on disk.");
  }
  account.playerId = result.playerId;
  account.name = result.name;
  account.token = result.sessionToken;
  // Seeds are cleared after they are stored: if storing throws, they stay for the next sign-in.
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
  // Checks the token that the renewal has just put in the account, not the expired one.
  return backend.Auth().RequirePlayer(account.token);
}

engine::Task<void> EmbeddedSignInService::SignInAnonymouslyAsync() {
  if (account_->state != ServicesState::Initialized)
    return engine::Task<void>::FromException(std::make_exception_ptr(
        sessions::SessionServiceException("services", "Initialize the online services before signing in.")));
  // Captures shared pointers and a copy of the credential instead of this, since the call may run
  // on a later frame.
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
                                   // The account takes the name the server returned, which is also
                                   // the caller's answer, so the two agree.
                                   account->name = stored;
                                   return stored;
                                 });
}

}  // namespace hummbox::server::embedded
