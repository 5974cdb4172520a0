// PermissionDialogView: draws the desktop's system permission dialog: the question, a line on
// why, and the allow, don't-allow and not-now buttons, which answer Permissions::AnswerDialog.
// It dims whatever lies below and takes the pointer while it is up.
//
//   overlays::PermissionDialogView::Install(device);
//
// Needs: platform/permission (DialogPresenter), platform/ui.
#pragma once

#include "platform/engine/Component.h"
#include "platform/permission/Permissions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace hummbox::overlays {

class PermissionDialogView : public engine::Component, public permission::DialogPresenter {
 public:
  static constexpr int kSortingOrder = 1100;
  static PermissionDialogView* Install(engine::Device& device);

  void ShowDialog(const permission::Prompt& prompt) override;
  void HideDialog() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::GameObject* backdrop_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::Label* body_ = nullptr;
  ui::Label* allow_ = nullptr;
  ui::Label* deny_ = nullptr;
  ui::Label* dismiss_ = nullptr;
};

}  // namespace hummbox::overlays
