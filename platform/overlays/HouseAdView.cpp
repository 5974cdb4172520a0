/*
 * Builds the whole ad overlay once, hidden, and then follows the ads SDK. The SDK calls
 * ShowHouseAd and HideHouseAd as its presenter, and while the overlay is up Update reads the
 * current ad again for the countdown and the close button. The buttons only report to the SDK and
 * do not hide the overlay themselves.
 */
#include "platform/overlays/HouseAdView.h"

#include <cmath>

#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/overlays/OverlayWidgets.h"

namespace hummbox::overlays {

namespace {
const ui::Color kInk{0.12f, 0.09f, 0.16f, 1};
const ui::Color kPale{0.92f, 0.92f, 0.97f, 1};
}  // namespace

HouseAdView* HouseAdView::Install(engine::Device& device) {
  engine::GameObject* root = MakeOverlayCanvas(device, "HouseAdOverlay", kSortingOrder);
  return root->AddComponent<HouseAdView>();
}

void HouseAdView::Awake() {
  engine::GameObject* root = &gameObject();
  // A child holds everything visible, so switching it off leaves this component's own object
  // active.
  overlay_ = Panel(root, "Overlay", {0.07f, 0.06f, 0.12f, 1});

  tag_ = Text(overlay_, "Tag", "Ad", 40, kPale);
  ui::RectTransform::Of(tag_->gameObject()).Place({0, 1}, {60, -60}, {400, 90});
  tag_->alignment = ui::TextAnchor::MiddleLeft;
  countdown_ = Text(overlay_, "Countdown", "", 44, kPale, true);
  ui::RectTransform::Of(countdown_->gameObject()).Place({0.5f, 1}, {0, -60}, {520, 90});

  close_ = TextButton(overlay_, "CloseButton", "\u00D7", {0.25f, 0.23f, 0.32f, 1}, kPale,
                      [this] { ads::AdsSdk::Of(device()).CloseAd(); });
  ui::RectTransform::Of(close_->gameObject()).Place({1, 1}, {-50, -40}, {130, 130});
  // TextButton gives its caption a fixed size, so the label is looked up and enlarged here.
  close_->GetComponentInChildren<ui::Label>(true)->fontSize = 90;

  ui::Button* card =
      TextButton(overlay_, "Card", "", {0.99f, 0.76f, 0.22f, 1}, kInk, [this] { ads::AdsSdk::Of(device()).ClickAd(); });
  ui::RectTransform::Of(card->gameObject()).Place({0.5f, 0.5f}, {0, 20}, {900, 1200});
  engine::GameObject* c = &card->gameObject();
  auto* title = Text(c, "Title", "Hummbox", 150, kInk, true);
  ui::RectTransform::Of(title->gameObject()).Place({0.5f, 1}, {0, -110}, {860, 200});
  auto* line = Text(c, "Line", "Hear it. Hum it.\nWin the vote.", 76, kInk, true);
  ui::RectTransform::Of(line->gameObject()).Place({0.5f, 0.5f}, {0, 60}, {820, 300});
  auto* pitch = Text(c, "Pitch", "Party rooms for 2 to 4 players.\nInvite your friends with a room code!", 46,
                     {0.25f, 0.18f, 0.1f, 1});
  ui::RectTransform::Of(pitch->gameObject()).Place({0.5f, 0}, {0, 160}, {820, 220});

  auto* footer = Text(overlay_, "Footer", "A Hummbox house ad", 36, {0.6f, 0.6f, 0.7f, 1});
  ui::RectTransform::Of(footer->gameObject()).Place({0.5f, 0}, {0, 70}, {800, 80});

  // The SDK learns of this view only after the widgets exist, because ShowHouseAd uses them at
  // once.
  overlay_->SetActive(false);
  ads::AdsSdk& sdk = ads::AdsSdk::Of(device());
  sdk.SetPresenter(this);
  // An ad that went up before this view was registered is shown now.
  if (const ads::HouseAd* ad = sdk.OnScreen()) ShowHouseAd(*ad);
}

void HouseAdView::OnDestroy() {
  // Clears the SDK's pointer so that it does not call a destroyed component.
  ads::AdsSdk::Of(device()).SetPresenter(nullptr);
}

void HouseAdView::ShowHouseAd(const ads::HouseAd& ad) {
  tag_->SetText(ad.format == ads::AdFormat::Rewarded ? "Rewarded ad" : "Ad");
  overlay_->SetActive(true);
  gameObject().SetAsLastSibling();
  // Refreshing at once keeps the previous ad's countdown and close button from showing until the
  // next Update.
  Refresh();
}

void HouseAdView::HideHouseAd() {
  overlay_->SetActive(false);
}

std::string HouseAdView::CountdownText(const ads::HouseAd& ad, double nowReal) {
  double left = ad.SecondsLeft(nowReal);
  // Rounds up, so 2.1 seconds left reads 3. The small subtraction absorbs floating-point noise:
  // 3.0000000001 still reads 3, not 4.
  int whole = static_cast<int>(std::ceil(left - 1e-9));
  if (ad.format == ads::AdFormat::Rewarded)
    return ad.rewardEarned || whole <= 0 ? "Reward earned" : engine::text::Format("Reward in {0}", whole);
  return ad.closeAllowed || whole <= 0 ? "" : engine::text::Format("Close in {0}", whole);
}

void HouseAdView::Refresh() {
  const ads::HouseAd* ad = ads::AdsSdk::Of(device()).OnScreen();
  if (!ad) return;
  countdown_->SetText(CountdownText(*ad, ads::AdsSdk::Of(device()).NowReal()));
  close_->gameObject().SetActive(ad->closeAllowed);
}

void HouseAdView::Update() {
  if (overlay_->activeSelf()) Refresh();
}

}  // namespace hummbox::overlays
