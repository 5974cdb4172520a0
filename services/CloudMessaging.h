// CloudMessaging: starts the analytics sink once at launch. On its first frame it runs the sink's
// dependency check and, when the check answers on a later frame, reports the outcome in the log:
// initialized (the default app kept, IsReady set), dependencies not resolved (with the outcome's
// name), cancelled, or failed. It never retries and gates nothing: events logged before or after
// a failed start reach the sink all the same. Despite its name it sets up no messaging.
//
// Needs: platform/engine (Component, Task), platform/analytics (Analytics).
#pragma once

#include "platform/analytics/Analytics.h"
#include "platform/engine/Component.h"

namespace hummbox::services {

class CloudMessaging : public engine::Component {
 public:
  static constexpr const char* kInitializedLine = "[Analytics] Analytics is initialized.";
  static constexpr const char* kCancelledLine = "[Analytics] Analytics initialization was cancelled.";
  static constexpr const char* kUnresolvedLine = "[Analytics] Could not resolve all analytics dependencies: ";

  bool IsReady() const { return isReady_; }

 protected:
  void Start() override;

 private:
  void OnCheckCompleted(const engine::Task<analytics::DependencyStatus>& check);

  const analytics::App* m_App = nullptr;
  bool isReady_ = false;
};

}  // namespace hummbox::services
