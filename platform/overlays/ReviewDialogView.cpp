/*
 * Builds the review dialog once, hidden, and registers it with the store as its review presenter.
 * ShowReview and HideReview only switch the backdrop, which carries the whole dialog with it. The
 * buttons do not hide anything themselves: they hand a rating to Store::CloseReview.
 */
#include "platform/overlays/ReviewDialogView.h"

#include "platform/engine/Device.h"
#include "platform/overlays/OverlayWidgets.h"

namespace hummbox::overlays {

ReviewDialogView* ReviewDialogView::Install(engine::Device& device) {
  return MakeOverlayCanvas(device, "ReviewDialog", kSortingOrder)->AddComponent<ReviewDialogView>();
}

void ReviewDialogView::Awake() {
  const ui::Color ink{0.1f, 0.1f, 0.14f, 1};
  backdrop_ = Panel(&gameObject(), "Backdrop", {0, 0, 0, 0.6f});
  engine::GameObject* box = Panel(backdrop_, "Dialog", {0.98f, 0.98f, 1, 1});
  ui::RectTransform::Of(*box).Place({0.5f, 0.5f}, {0, 0}, {920, 640});
  auto* title = Text(box, "Title", "Enjoying Hummbox?", 58, ink, true);
  ui::RectTransform::Of(title->gameObject()).Place({0.5f, 1}, {0, -50}, {820, 110});
  auto* body = Text(box, "Body", "Tap a star to rate it in the store.", 40, {0.35f, 0.36f, 0.42f, 1});
  ui::RectTransform::Of(body->gameObject()).Place({0.5f, 1}, {0, -160}, {820, 80});
  // x runs -300, -150, 0, 150, 300 for stars 1 to 5, so buttons 130 wide keep gaps of 20. Each
  // handler copies `star`, since the loop variable changes.
  for (int star = 1; star <= 5; ++star) {
    ui::Button* b = TextButton(box, "Star" + std::to_string(star), "\u2605", {0.98f, 0.98f, 1, 1},
                               {0.98f, 0.72f, 0.1f, 1}, [this, star] { store::Store::Of(device()).CloseReview(star); });
    ui::RectTransform::Of(b->gameObject()).Place({0.5f, 0.5f}, {(star - 3) * 150.0f, 0}, {130, 130});
    b->GetComponentInChildren<ui::Label>(true)->fontSize = 110;
  }
  // 0 stands for no rating; the stars start at 1, so the two cannot be confused.
  ui::Button* later = TextButton(box, "NotNowButton", "Not now", {0.9f, 0.91f, 0.95f, 1}, ink,
                                 [this] { store::Store::Of(device()).CloseReview(0); });
  ui::RectTransform::Of(later->gameObject()).Place({0.5f, 0}, {0, 60}, {600, 110});
  backdrop_->SetActive(false);
  // Registered last, when backdrop_ exists and is hidden, so that a ShowReview from here on finds
  // a finished dialog.
  store::Store::Of(device()).SetReviewPresenter(this);
}

void ReviewDialogView::OnDestroy() {
  store::Store::Of(device()).SetReviewPresenter(nullptr);
}

void ReviewDialogView::ShowReview() {
  backdrop_->SetActive(true);
  gameObject().SetAsLastSibling();
}

void ReviewDialogView::HideReview() {
  backdrop_->SetActive(false);
}

}  // namespace hummbox::overlays
