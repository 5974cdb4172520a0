// OnlinePhone: one device on a manual-clock party with its online services over an in-process
// backend (its own, or one shared with other phones), for the profile and start-up tests. Calls
// into game code from outside a frame go through On(fn).
//
//   OnlinePhone phone;
//   phone.online().cloud.Seed("PlayerWalletV1", R"({"PlayerCoins":40})");
//   auto* owner = phone.Add<profile::PlayerDataManager>("Profile");   // starts its load
//   ASSERT_TRUE(phone.Run([&] { return owner->IsReady(); }));
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Party.h"
#include "server/embedded/InstallEmbedded.h"

namespace hummbox::testing {

class OnlinePhone {
 public:
  explicit OnlinePhone(std::shared_ptr<server::embedded::EmbeddedBackend> backend =
                           std::make_shared<server::embedded::EmbeddedBackend>());

  engine::Device& dev() { return *device_; }
  engine::Party& party() { return party_; }
  server::embedded::EmbeddedClients& online() { return *online_; }
  server::embedded::ServiceHooks& signInHooks() { return online_->signIn.Hooks(); }
  server::embedded::ServiceHooks& cloudHooks() { return online_->cloud.Hooks(); }

  template <class F>
  decltype(auto) On(F&& f) {
    engine::DeviceScope scope(*device_);
    return f();
  }
  // A new object holding a new T (woken at once, as a scene's objects are).
  template <class T>
  T* Add(const std::string& objectName) {
    return On([&] { return device_->CreateObject(objectName)->AddComponent<T>(); });
  }
  // Steps frames until `done` holds, at most `maxSeconds` of clock time.
  bool Run(const std::function<bool()>& done, double maxSeconds = 5) { return party_.RunUntil(done, maxSeconds); }
  void Frames(int n) { party_.StepFrames(n); }
  template <class T>
  bool Settle(const engine::Task<T>& task, double maxSeconds = 5) {
    return Run([&] { return task.IsCompleted(); }, maxSeconds);
  }

 private:
  engine::Party party_;
  engine::Device* device_;
  std::unique_ptr<server::embedded::EmbeddedClients> online_;
};

// The message of a failed task ("" when it did not fail).
template <class T>
std::string FailureOf(const engine::Task<T>& task) {
  return task.IsFaulted() ? task.ErrorMessage() : std::string();
}

}  // namespace hummbox::testing
