// Permissions: the operating system's runtime permissions of one device, checked by name and
// requested with four answer handlers (granted, denied, denied for good, dismissed), each handed
// the permission's name.
//
// On a desktop the system dialog is a small in-game one (allow / don't allow / dismiss) shown
// through a DialogPresenter; the answer is remembered in "permissions.json" in the device's data
// folder, so a grant or a final refusal holds across runs. As on a phone: a second refusal of the
// same permission counts as denied for good, and once denied for good a request answers at once,
// with no dialog. Answers always arrive on the device loop, never inside Request itself.
// Requests made while a dialog is open wait their turn (one dialog at a time).
//
// Tests queue the answers the dialog will get (QueueAnswer), or make it never answer.
//
// Needs: platform/engine (Device services and timers, FileUtil, Log), nlohmann-json.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/engine/Device.h"

namespace hummbox::permission {

// The microphone permission, by the name the game asks for it.
inline constexpr const char* kRecordAudio = "android.permission.RECORD_AUDIO";

enum class Answer { Granted, Denied, DeniedForGood, Dismissed };
enum class Status { NotAsked, Granted, Denied, DeniedForGood };

using AnswerHandler = std::function<void(const std::string& permission)>;
struct Handlers {
  AnswerHandler granted;
  AnswerHandler denied;
  AnswerHandler deniedDontAskAgain;
  AnswerHandler dismissed;
};

// What the system dialog shows.
struct Prompt {
  std::string permission;
  std::string title;        // "Allow Hummbox to record audio?"
  std::string allowText;    // "Allow"
  std::string denyText;     // "Don't allow", or "Don't allow again" when a refusal is final
  std::string dismissText;  // "Not now"
};

// Shows and hides the system dialog; the view calls Permissions::AnswerDialog on a button.
class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  virtual void ShowDialog(const Prompt& prompt) = 0;
  virtual void HideDialog() = 0;
};

class Permissions : public engine::Service {
 public:
  static constexpr const char* kFileName = "permissions.json";

  explicit Permissions(engine::Device& device);
  static Permissions& Of(engine::Device& device);

  bool IsGranted(const std::string& permission) const { return StatusOf(permission) == Status::Granted; }
  Status StatusOf(const std::string& permission) const;
  void Request(const std::string& permission, Handlers handlers);

  // The open dialog's answer (a button of the view, or a test). Ignored when none is open.
  void AnswerDialog(Answer answer);
  // The prompt of the open dialog, or none.
  const Prompt* OpenDialog() const { return open_ ? &open_->prompt : nullptr; }
  // The view of the dialog (null: none, the dialog is answered only by AnswerDialog).
  void SetPresenter(DialogPresenter* presenter);

  // Test hooks ---------------------------------------------------------------------------
  // The next dialog is answered with this on the frame after it opens (first queued first).
  void QueueAnswer(Answer answer) { scripted_.push_back(answer); }
  // While set, dialogs stay open and nothing is answered until AnswerDialog.
  void SetNeverAnswer(bool never) { neverAnswer_ = never; }
  // As if the player changed the permission in the system settings.
  void SetStatus(const std::string& permission, Status status);
  int dialogsShown() const { return dialogsShown_; }

 private:
  struct Pending {
    std::string permission;
    Handlers handlers;
    Prompt prompt;
  };
  Prompt MakePrompt(const std::string& permission) const;
  void OpenNext();
  void Deliver(const Pending& request, Answer answer);
  void Load();
  void Save();

  engine::Device& device_;
  std::map<std::string, Status> status_;
  std::map<std::string, nlohmann::json> unread_;  // entries of the file that are no status, kept as they were
  std::deque<Pending> waiting_;
  std::optional<Pending> open_;
  std::deque<Answer> scripted_;
  DialogPresenter* presenter_ = nullptr;
  bool neverAnswer_ = false;
  int dialogsShown_ = 0;
};

std::string_view StatusName(Status status);

}  // namespace hummbox::permission
