// RateUsManager: the review prompt. Its panel asks the player to rate the game; on consent it
// runs the store's in-app review flow, and once a flow has completed the prompt never shows
// again on this device ("RATE_REQUESTED"). On its first frame it opens the panel by itself when
// this run has allowed it (AutoRateUs).
//
// Needs: platform/store (review client, app-details link), platform/ui (Button),
// platform/engine (Component, Preferences, Routine, Log), shell/AutoRateUs.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace hummbox::shell {

class RateUsManager : public engine::Component {
 public:
  static constexpr const char* RATE_REQUESTED = "RATE_REQUESTED";
  static constexpr const char* ALLOW_AUTOMATIC_REVIEW_REQUEST = "ALLOW_AUTOMATIC_REVIEW_REQUEST";

  engine::Handle<engine::GameObject> m_ReviewUI;
  engine::Handle<ui::Button> m_OpenReviewBtn;
  engine::Handle<ui::Button> m_ReviewUsBtn;
  engine::Handle<ui::Button> m_LaterBtn;
  engine::Handle<ui::Button> m_CloseBtn;

  bool CanAskForReview() const;
  void OpenReviewUI();
  void CloseReviewUI();
  void RequestReview();
  void OpenStorePage();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnApplicationQuit() override;

 private:
  engine::Routine ReviewFlow();
  bool m_Ready = false;  // every designer-set reference is there
};

}  // namespace hummbox::shell
