/*
 * Builds the permission dialog once, hidden, and reuses it for each prompt. Awake creates the
 * widgets and registers the view with Permissions, which then calls ShowDialog and HideDialog as
 * requests open and close. A button only passes its answer to Permissions::AnswerDialog; the
 * hiding comes back from there through HideDialog. OnDestroy ends the registration.
 */
#include "platform/overlays/PermissionDialogView.h"

#include "platform/engine/Device.h"
#include "platform/overlays/OverlayWidgets.h"

namespace hummbox::overlays {

namespace {
const ui::Color kInk{0.1f, 0.1f, 0.14f, 1};
const ui::Color kAccent{0.16f, 0.45f, 0.95f, 1};
const ui::Color kQuiet{0.9f, 0.91f, 0.95f, 1};
}  // namespace

PermissionDialogView* PermissionDialogView::Install(engine::Device& device) {
  return MakeOverlayCanvas(device, "PermissionDialog", kSortingOrder)->AddComponent<PermissionDialogView>();
}

void PermissionDialogView::Awake() {
  backdrop_ = Panel(&gameObject(), "Backdrop", {0, 0, 0, 0.6f});
  engine::GameObject* box = Panel(backdrop_, "Dialog", {0.98f, 0.98f, 1, 1});
  ui::RectTransform::Of(*box).Place({0.5f, 0.5f}, {0, 0}, {920, 820});

  title_ = Text(box, "Title", "", 54, kInk, true);
  ui::RectTransform::Of(title_->gameObject()).Place({0.5f, 1}, {0, -50}, {820, 170});
  body_ = Text(box, "Body", "", 40, {0.35f, 0.36f, 0.42f, 1});
  ui::RectTransform::Of(body_->gameObject()).Place({0.5f, 1}, {0, -220}, {820, 120});

  // Makes the click handler for one button. It copies `a`, because the rows are gone once Awake
  // returns while the buttons live on.
  auto answer = [this](permission::Answer a) {
    return [this, a] { permission::Permissions::Of(device()).AnswerDialog(a); };
  };
  struct Row {
    const char* name;
    ui::Color background, text;
    permission::Answer answer;
    ui::Label** caption;
  } rows[] = {
      {"AllowButton", kAccent, {1, 1, 1, 1}, permission::Answer::Granted, &allow_},
      {"DenyButton", kQuiet, kInk, permission::Answer::Denied, &deny_},
      {"DismissButton", kQuiet, kInk, permission::Answer::Dismissed, &dismiss_},
  };
  // The rows sit at y = 330, 190 and 50; at a height of 120 that leaves gaps of 20.
  float y = 330;
  for (const Row& r : rows) {
    ui::Button* b = TextButton(box, r.name, "", r.background, r.text, answer(r.answer));
    ui::RectTransform::Of(b->gameObject()).Place({0.5f, 0}, {0, y}, {800, 120});
    *r.caption = b->GetComponentInChildren<ui::Label>(true);
    y -= 140;
  }
  backdrop_->SetActive(false);

  auto& perms = permission::Permissions::Of(device());
  // Has to come last: SetPresenter may call ShowDialog at once, which needs all five labels and
  // would be undone by the SetActive(false) above.
  perms.SetPresenter(this);  // shows a dialog that is already open
}

void PermissionDialogView::OnDestroy() {
  // Permissions keeps a plain pointer to this view, so it must be cleared before the view is gone.
  permission::Permissions::Of(device()).SetPresenter(nullptr);
}

void PermissionDialogView::ShowDialog(const permission::Prompt& prompt) {
  title_->SetText(prompt.title);
  body_->SetText(prompt.permission == permission::kRecordAudio ? "Hummbox records your imitations with the microphone."
                                                               : "");
  allow_->SetText(prompt.allowText);
  deny_->SetText(prompt.denyText);
  dismiss_->SetText(prompt.dismissText);
  backdrop_->SetActive(true);
  gameObject().SetAsLastSibling();
}

void PermissionDialogView::HideDialog() {
  backdrop_->SetActive(false);
}

}  // namespace hummbox::overlays
