// HttpSignInService: the SignInService of a device that talks to a hummbox-server over
// platform/http. The device credential the server issues at the first sign-in is kept in the
// device's data folder (one file per server URL), so the device is the same player on every run.
// Session tokens are renewed ahead of their expiry (or by signing in again with the credential
// once they ran out); TokenSource() hands them to the cloud store. Every request has a
// time-out; an unreachable or silent server fails with "Could not reach the sign-in service."
//
// Needs: platform/http, platform/sessions (DeviceCredential, SignInFailure), platform/cloud
// (SessionToken).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/HttpCloudStore.h"
#include "platform/http/HttpClient.h"
#include "platform/sessions/DeviceCredential.h"
#include "platform/sessions/SignInService.h"
#include "platform/sessions/SignInState.h"

namespace hummbox::sessions {

struct HttpServicesConfig {
  std::string baseUrl;      // the server, e.g. "https://play.example" (http only to this machine)
  int timeoutSeconds = 15;  // every request's time-out
  std::string caFile;       // trusted roots for HTTPS; empty: the system's
  bool Validate(std::string& error) const;
};

class HttpSignInService final : public SignInService {
 public:
  HttpSignInService(engine::Device& device, std::shared_ptr<http::HttpClient> http, HttpServicesConfig config);

  ServicesState State() const override { return account_->state; }
  engine::Task<void> InitializeServicesAsync() override;
  bool IsSignedIn() const override { return account_->IsSignedIn(); }
  std::optional<std::string> PlayerId() const override { return account_->SignedInPlayer(); }
  engine::Task<void> SignInAnonymouslyAsync() override;
  engine::Task<std::string> UpdatePlayerNameAsync(std::string name) override;
  std::optional<std::string> PlayerName() const override { return account_->SignedInName(); }
  void SignOut() override { account_->SignOut(); }

  // Session tokens for the cloud store of the same device.
  cloud::TokenSource TokenSource() const;

 private:
  struct Account : SignInState {
    Account(std::shared_ptr<http::HttpClient> h, HttpServicesConfig c, DeviceCredential d)
        : http(std::move(h)), config(std::move(c)), credential(std::move(d)) {}
    std::shared_ptr<http::HttpClient> http;
    HttpServicesConfig config;
    DeviceCredential credential;
    std::chrono::steady_clock::time_point renewAt;
  };
  struct Answer {
    int status = 0;
    std::string code, message;
    nlohmann::json body;
  };
  static engine::Task<Answer> Send(std::shared_ptr<Account> a, std::string method, std::string path, std::string body,
                                   bool withToken);
  static engine::Task<void> Initialize(std::shared_ptr<Account> a);
  static engine::Task<void> SignIn(std::shared_ptr<Account> a);
  static engine::Task<cloud::SessionToken> FreshToken(std::shared_ptr<Account> a, bool renew);
  static engine::Task<std::string> SetName(std::shared_ptr<Account> a, std::string name);
  // Takes a sign-in or refresh answer; false when it makes no sense.
  static bool Accept(Account& a, const nlohmann::json& body);

  std::shared_ptr<Account> account_;
  engine::SingleFlight<void> initializing_{false};
};

}  // namespace hummbox::sessions
