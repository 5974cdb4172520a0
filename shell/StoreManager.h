// StoreManager: the store panel — a horizontal scroll view holding a coins section and a
// tickets section, and two tabs that glide the view to their section (0.5 s, in-out sine) and
// mark themselves chosen. One registered Instance per main-menu scene.
//
// Needs: platform/ui (ScrollRect, RectTransform, Button, Canvas), platform/tween.
#pragma once

#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"

namespace hummbox::shell {

class StoreManager : public engine::Component {
 public:
  static constexpr float kGlideSeconds = 0.5f;

  engine::Handle<ui::Button> m_CoinsButton, m_TicketsButton;
  engine::Handle<engine::GameObject> m_FocusCoinsButton, m_FocusTicketsButton;
  engine::Handle<engine::GameObject> m_CoinsPanel, m_TicketsPanel;
  engine::Handle<ui::ScrollRect> m_ScrollRect;
  tween::Tween m_ScrollTween;

  // The registered store; a destroyed one counts as none.
  static StoreManager* Instance();

  void ScrollToCoins();
  void ScrollToTickets();
  // The normalized position that puts `target`'s left edge at the viewport's left edge (as near
  // as the content allows), or none when there is nothing to glide to.
  static std::optional<float> GlideEnd(const ui::ScrollRect& view, engine::GameObject* target);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ScrollPanel(engine::GameObject* targetPanel);
};

}  // namespace hummbox::shell
