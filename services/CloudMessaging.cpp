/*
 * Runs the dependency check from Start and sorts its outcome in OnCheckCompleted, where only the
 * available status sets m_App and isReady_.
 */
#include "services/CloudMessaging.h"

#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Object.h"

namespace hummbox::services {

void CloudMessaging::Start() {
  engine::Task<analytics::DependencyStatus> check = analytics::Analytics::Of(device()).CheckAndFixDependenciesAsync();
  // The check can finish after this component is destroyed; the handle then gives none and the
  // outcome is dropped.
  engine::Handle<CloudMessaging> self = this;
  check.OnCompleted([self, check] {
    if (CloudMessaging* me = self.Get()) me->OnCheckCompleted(check);
  });
}

void CloudMessaging::OnCheckCompleted(const engine::Task<analytics::DependencyStatus>& check) {
  engine::Log& log = device().log();
  // Cancelled and faulted are ruled out first, because a result exists only for a check that ran
  // to its end.
  if (check.IsCanceled()) {
    log.Warning(kCancelledLine);
    return;
  }
  if (check.IsFaulted()) {
    log.Exception(check.Exception());
    return;
  }
  analytics::DependencyStatus status = check.Result();
  if (status == analytics::DependencyStatus::Available) {
    m_App = analytics::Analytics::Of(device()).DefaultInstance();
    isReady_ = true;
    log.Info(kInitializedLine);
    return;
  }
  log.Error(kUnresolvedLine + std::string(analytics::DependencyStatusName(status)));
}

}  // namespace hummbox::services
