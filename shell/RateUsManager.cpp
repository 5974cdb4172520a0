/*
 * Runs the review prompt, from opening the panel to the store's two-step review flow. Two stored
 * entries steer it: one allows the panel to open by itself at start, the other records a completed
 * flow and keeps the panel from opening again. The button listeners live from enable to disable
 * and are added only when Awake found the panel and all four buttons.
 */
#include "shell/RateUsManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Text.h"
#include "platform/store/Store.h"
#include "shell/AutoRateUs.h"

namespace hummbox::shell {

void RateUsManager::Awake() {
  m_Ready = m_ReviewUI.Get() && m_OpenReviewBtn.Get() && m_ReviewUsBtn.Get() && m_LaterBtn.Get() && m_CloseBtn.Get();
  if (!m_Ready) device().log().Error("[RateUsManager] Assign the review panel and its four buttons.");
}

void RateUsManager::OnEnable() {
  if (!m_Ready) return;
  // The handles are used unchecked here because m_Ready is true only if Awake found each of them
  // set.
  m_OpenReviewBtn.Get()->onClick.AddListener(this, &RateUsManager::OpenReviewUI);
  m_ReviewUsBtn.Get()->onClick.AddListener(this, &RateUsManager::RequestReview);
  m_LaterBtn.Get()->onClick.AddListener(this, &RateUsManager::CloseReviewUI);
  m_CloseBtn.Get()->onClick.AddListener(this, &RateUsManager::CloseReviewUI);
}

void RateUsManager::OnDisable() {
  // A button destroyed first has taken its listeners with it.
  if (ui::Button* b = m_OpenReviewBtn.Get()) b->onClick.RemoveListener(this, &RateUsManager::OpenReviewUI);
  if (ui::Button* b = m_ReviewUsBtn.Get()) b->onClick.RemoveListener(this, &RateUsManager::RequestReview);
  if (ui::Button* b = m_LaterBtn.Get()) b->onClick.RemoveListener(this, &RateUsManager::CloseReviewUI);
  if (ui::Button* b = m_CloseBtn.Get()) b->onClick.RemoveListener(this, &RateUsManager::CloseReviewUI);
}

// The panel opens by itself only if AllowAutoReview has already run in this run. Otherwise a
// stored 0 or missing entry gives no permission, and a stored 1 is cleared as stale.
void RateUsManager::Start() {
  engine::Preferences& prefs = device().prefs();
  bool allowed = prefs.HasKey(ALLOW_AUTOMATIC_REVIEW_REQUEST) && prefs.GetInt(ALLOW_AUTOMATIC_REVIEW_REQUEST) == 1;
  if (allowed && !AutoRateUs::AllowedThisRun(device())) {
    // Left over from a run that ended without a quit: this run has not allowed it.
    prefs.SetInt(ALLOW_AUTOMATIC_REVIEW_REQUEST, 0);
    // Saved at once, so the cleared entry does not depend on this run reaching a normal quit.
    prefs.Save();
    allowed = false;
  }
  if (allowed && CanAskForReview()) OpenReviewUI();
}

void RateUsManager::OnApplicationQuit() {
  device().prefs().SetInt(ALLOW_AUTOMATIC_REVIEW_REQUEST, 0);
  device().prefs().Save();
}

// A missing entry reads as 0, so a player who has never completed the flow can be asked.
bool RateUsManager::CanAskForReview() const {
  return device().prefs().GetInt(RATE_REQUESTED, 0) == 0;
}

void RateUsManager::OpenReviewUI() {
  // Checked here as well as in Start because the open button calls this directly.
  if (!CanAskForReview()) return;
  if (engine::GameObject* panel = m_ReviewUI.Get()) panel->SetActive(true);
}

void RateUsManager::CloseReviewUI() {
  if (engine::GameObject* panel = m_ReviewUI.Get()) panel->SetActive(false);
}

void RateUsManager::RequestReview() {
  StartCoroutine(ReviewFlow());
}

// Requests the review, waits, then launches it with the request's result and waits again. A
// failure at either step logs a warning and ends the routine before RATE_REQUESTED is written, so
// the player can be asked again.
engine::Routine RateUsManager::ReviewFlow() {
  store::Store& reviews = store::Store::Of(device());
  auto request = reviews.RequestReviewFlow();
  // By reference: GCC 12 can destroy a co_await operand's by-value captures twice.
  co_await engine::WaitUntil([&request] { return request.IsDone(); });
  if (!request.IsSuccessful()) {
    device().log().Warning(engine::text::Format("Review Request Failed: {0}", request.Error()));
    co_return;
  }
  // The result is read only after the success check above, since a failed request carries an error
  // instead.
  auto launch = reviews.LaunchReviewFlow(request.GetResult());
  co_await engine::WaitUntil([&launch] { return launch.IsDone(); });
  if (!launch.IsSuccessful()) {
    device().log().Warning(engine::text::Format("Review Launch Failed: {0}", launch.Error()));
    co_return;
  }
  // Written only once the launch has succeeded; from then on CanAskForReview answers false and
  // OpenReviewUI does nothing.
  device().prefs().SetInt(RATE_REQUESTED, 1);
  device().prefs().Save();
  device().log().Info("Review flow completed.");
}

void RateUsManager::OpenStorePage() {
  store::Store::Of(device()).OpenAppDetails();
}

}  // namespace hummbox::shell
