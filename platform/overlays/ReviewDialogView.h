// ReviewDialogView: draws the store's review dialog: a question, five stars and "Not now".
// A star closes it with that rating, "Not now" without one (Store::CloseReview).
//
// Needs: platform/store (ReviewPresenter), platform/ui.
#pragma once

#include "platform/engine/Component.h"
#include "platform/store/Store.h"

namespace hummbox::overlays {

class ReviewDialogView : public engine::Component, public store::ReviewPresenter {
 public:
  static constexpr int kSortingOrder = 1050;
  static ReviewDialogView* Install(engine::Device& device);

  void ShowReview() override;
  void HideReview() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::GameObject* backdrop_ = nullptr;
};

}  // namespace hummbox::overlays
