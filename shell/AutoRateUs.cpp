#include "shell/AutoRateUs.h"

#include "platform/engine/Device.h"
#include "platform/engine/Preferences.h"

namespace hummbox::shell {
namespace {

// Lives as long as the device, that is one run of the game; never stored.
struct RunAllowance : engine::Service {
  bool allowed = false;
};

}  // namespace

void AutoRateUs::Start() {
  AllowAutoReview();
}

void AutoRateUs::AllowAutoReview() {
  device().GetOrAddService<RunAllowance>().allowed = true;
  device().prefs().SetInt(ALLOW_AUTOMATIC_REVIEW_REQUEST, 1);
  device().prefs().Save();
}

bool AutoRateUs::AllowedThisRun(engine::Device& device) {
  auto* allowance = device.FindService<RunAllowance>();
  return allowance && allowance->allowed;
}

void AutoRateUs::OnApplicationQuit() {
  if (auto* allowance = device().FindService<RunAllowance>()) allowance->allowed = false;
  device().prefs().SetInt(ALLOW_AUTOMATIC_REVIEW_REQUEST, 0);
  device().prefs().Save();
}

}  // namespace hummbox::shell
