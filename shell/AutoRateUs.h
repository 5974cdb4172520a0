// AutoRateUs: allows the review prompt to open by itself for the rest of this run: on its first
// frame it sets "ALLOW_AUTOMATIC_REVIEW_REQUEST" to 1, and at quit back to 0.
//
// The stored entry survives a run that ends without a quit notification (a crash, a killed
// process), so the allowance is also noted in memory on the device: RateUsManager believes the
// stored 1 only when this run granted it (AllowedThisRun) and clears a stale one.
//
// Needs: platform/engine (Component, Preferences, Device services).
#pragma once

#include "platform/engine/Component.h"

namespace hummbox::shell {

class AutoRateUs : public engine::Component {
 public:
  static constexpr const char* ALLOW_AUTOMATIC_REVIEW_REQUEST = "ALLOW_AUTOMATIC_REVIEW_REQUEST";

  void AllowAutoReview();
  // Whether an AutoRateUs has allowed the automatic prompt during this run of `device`.
  static bool AllowedThisRun(engine::Device& device);

 protected:
  void Start() override;
  void OnApplicationQuit() override;
};

}  // namespace hummbox::shell
