// EmbeddedSignInService: the SignInService of a device whose backend runs in this process
// (EmbeddedBackend): the game's default, the local party and the tests. It calls the server's
// own AuthService, keeps the device credential in the device's data folder (so the player id
// survives a restart when the backend's storage does), and answers on a later frame through
// ServiceHooks, which a test drives.
//
// Needs: platform/sessions, server/embedded (EmbeddedBackend, EmbeddedCalls).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/sessions/DeviceCredential.h"
#include "platform/sessions/SignInService.h"
#include "platform/sessions/SignInState.h"
#include "server/embedded/EmbeddedBackend.h"
#include "server/embedded/EmbeddedCalls.h"

namespace hummbox::server::embedded {

// The device's account as the in-process clients share it.
struct EmbeddedAccount : sessions::SignInState {
  std::map<std::string, std::string> pendingSeeds;  // records to store once a player signs in
};

class EmbeddedSignInService final : public sessions::SignInService {
 public:
  EmbeddedSignInService(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend);

  sessions::ServicesState State() const override { return account_->state; }
  engine::Task<void> InitializeServicesAsync() override;
  bool IsSignedIn() const override { return account_->IsSignedIn(); }
  std::optional<std::string> PlayerId() const override { return account_->SignedInPlayer(); }
  engine::Task<void> SignInAnonymouslyAsync() override;
  engine::Task<std::string> UpdatePlayerNameAsync(std::string name) override;
  std::optional<std::string> PlayerName() const override { return account_->SignedInName(); }
  void SignOut() override { account_->SignOut(); }

  ServiceHooks& Hooks() { return calls_.hooks(); }
  // Test hook: forgets this device's account and its credential, so the next sign-in makes a
  // new player (an account change under the game's feet).
  void ForgetDevice();
  const std::shared_ptr<EmbeddedAccount>& account() const { return account_; }
  // The player of the account's session, signing in again with the device credential when the
  // token has expired. Throws ServiceError 401 when not signed in. For the cloud store.
  static std::string CurrentPlayer(EmbeddedBackend& backend, EmbeddedAccount& account,
                                   const sessions::DeviceCredential& credential);
  const sessions::DeviceCredential& credential() const { return credential_; }

 private:
  std::shared_ptr<EmbeddedBackend> backend_;
  sessions::DeviceCredential credential_;
  std::shared_ptr<EmbeddedAccount> account_ = std::make_shared<EmbeddedAccount>();
  engine::SingleFlight<void> initializing_{false};
  EmbeddedCalls calls_;
};

}  // namespace hummbox::server::embedded
