/*
 * Keeps one status per permission name and turns requests into dialogs, one at a time. Request
 * answers a decided permission through a timer and queues the others in waiting_; OpenNext moves
 * the front one to open_ and shows it. AnswerDialog closes it, updates and saves the status, calls
 * the matching handler and opens the next. Statuses are loaded at construction and written back on
 * each change.
 */
#include "platform/permission/Permissions.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/EnumNames.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/SettingsJson.h"
#include "platform/engine/Text.h"

namespace hummbox::permission {

namespace {
constexpr Status kAllStatuses[] = {Status::NotAsked, Status::Granted, Status::Denied, Status::DeniedForGood};
}

std::string_view StatusName(Status status) {
  // In the order of Status. These are also the words stored in the file: after a renaming, Load
  // would no longer recognise answers saved under the old word.
  static constexpr std::string_view kNames[] = {"NotAsked", "Granted", "Denied", "DeniedForGood"};
  return engine::EnumName(kNames, status, "NotAsked");
}

Permissions::Permissions(engine::Device& device) : device_(device) {
  Load();
}

Permissions& Permissions::Of(engine::Device& device) {
  if (auto* p = device.FindService<Permissions>()) return *p;
  return device.AddService<Permissions>(device);
}

Status Permissions::StatusOf(const std::string& permission) const {
  auto it = status_.find(permission);
  return it == status_.end() ? Status::NotAsked : it->second;
}

// Leaves an open dialog alone; requests still waiting see the new status when OpenNext reaches
// them.
void Permissions::SetStatus(const std::string& permission, Status status) {
  status_[permission] = status;
  Save();
}

void Permissions::SetPresenter(DialogPresenter* presenter) {
  presenter_ = presenter;
  // A dialog can open before there is a view, or outlive one: open_ holds its prompt until a
  // presenter comes.
  if (presenter_ && open_) presenter_->ShowDialog(open_->prompt);
}

Prompt Permissions::MakePrompt(const std::string& permission) const {
  Prompt p;
  p.permission = permission;
  if (permission == kRecordAudio) {
    p.title = "Allow Hummbox to record audio?";
  } else {
    // "android.permission.CAMERA" reads as "camera".
    std::string shortName = permission.substr(permission.find_last_of('.') + 1);
    // "android.permission.READ_CONTACTS" becomes "READ_CONTACTS" and then "read contacts". A name
    // without a dot is taken whole, as npos + 1 wraps to 0.
    for (char& c : shortName)
      if (c == '_') c = ' ';
    p.title = "Allow Hummbox to use " + engine::text::ToLowerAscii(shortName) + "?";
  }
  p.allowText = "Allow";
  // Goes with AnswerDialog, where a refusal on top of Denied becomes final.
  p.denyText = StatusOf(permission) == Status::Denied ? "Don't allow, don't ask again" : "Don't allow";
  p.dismissText = "Not now";
  return p;
}

void Permissions::Request(const std::string& permission, Handlers handlers) {
  Status status = StatusOf(permission);
  if (status == Status::Granted || status == Status::DeniedForGood) {
    // The system has decided already: it answers without a dialog, but still later.
    Answer answer = status == Status::Granted ? Answer::Granted : Answer::DeniedForGood;
    // Shared, so that the timer's callback can be copied without copying the handlers.
    auto request = std::make_shared<Pending>(Pending{permission, std::move(handlers), {}});
    device_.After(0, true, [this, request, answer] { Deliver(*request, answer); });
    return;
  }
  waiting_.push_back(Pending{permission, std::move(handlers), {}});
  OpenNext();
}

void Permissions::OpenNext() {
  while (!open_ && !waiting_.empty()) {
    // Taken off the queue before any handler runs, as a handler may call Request and so re-enter
    // this method.
    Pending next = std::move(waiting_.front());
    waiting_.pop_front();
    Status status = StatusOf(next.permission);
    if (status == Status::Granted || status == Status::DeniedForGood) {
      // Decided by the dialog before it (only reached from an answer, on the device loop).
      Deliver(next, status == Status::Granted ? Answer::Granted : Answer::DeniedForGood);
      continue;
    }
    // Made now rather than in Request, because an earlier dialog may have changed the status: of
    // two queued requests for one permission, the second offers "don't ask again" if the first was
    // refused.
    next.prompt = MakePrompt(next.permission);
    open_ = std::move(next);
    ++dialogsShown_;
    // Identifies this dialog for the callback below. If dialog 3 is answered by a button and
    // dialog 4 opens before the callback runs, 4 != 3 and the queued answer is dropped instead of
    // hitting the wrong dialog.
    int shown = dialogsShown_;
    if (presenter_) presenter_->ShowDialog(open_->prompt);
    if (!neverAnswer_ && !scripted_.empty()) {
      Answer answer = scripted_.front();
      scripted_.pop_front();
      device_.After(0, true, [this, shown, answer] {
        if (open_ && dialogsShown_ == shown) AnswerDialog(answer);
      });
    }
  }
}

void Permissions::AnswerDialog(Answer answer) {
  if (!open_) return;
  // Moved out and closed first, so that a handler calling Request can open its dialog at once and
  // a second AnswerDialog for this one finds nothing open.
  Pending request = std::move(*open_);
  open_.reset();
  if (presenter_) presenter_->HideDialog();
  Status before = StatusOf(request.permission);
  Status after = before;
  switch (answer) {
    case Answer::Granted:
      after = Status::Granted;
      break;
    case Answer::Denied:
      // A second refusal of the same permission is final, as on a phone.
      after = before == Status::Denied ? Status::DeniedForGood : Status::Denied;
      // Changes the answer too, so that Deliver picks deniedDontAskAgain instead of denied.
      if (after == Status::DeniedForGood) answer = Answer::DeniedForGood;
      break;
    case Answer::DeniedForGood:
      after = Status::DeniedForGood;
      break;
    // Leaves the status as it was: a dismissal counts neither as a first nor as a second refusal.
    case Answer::Dismissed:
      break;
  }
  // Before Deliver, so that a handler asking IsGranted already gets the new status.
  if (after != before) SetStatus(request.permission, after);
  Deliver(request, answer);
  // Does nothing if a handler has just opened another dialog through Request.
  OpenNext();
}

void Permissions::Deliver(const Pending& request, Answer answer) {
  const AnswerHandler* handler = nullptr;
  switch (answer) {
    case Answer::Granted:
      handler = &request.handlers.granted;
      break;
    case Answer::Denied:
      handler = &request.handlers.denied;
      break;
    case Answer::DeniedForGood:
      handler = &request.handlers.deniedDontAskAgain;
      break;
    case Answer::Dismissed:
      handler = &request.handlers.dismissed;
      break;
  }
  // Callers may leave handlers empty; such an answer is dropped silently.
  if (!handler || !*handler) return;
  try {
    (*handler)(request.permission);
  } catch (...) {
    // One caller's failure must not keep the answer from the callers queued behind it.
    device_.log().Exception(std::current_exception());
  }
}

void Permissions::Load() {
  auto text = engine::ReadWholeFile(device_.app().persistentDataPath() / kFileName);
  if (!text) return;
  auto parsed = engine::SettingsJson::Parse(*text);
  if (!parsed.ok() || !parsed.doc.is_object()) {
    device_.log().Warning("[Permissions] Ignoring an unreadable " + std::string(kFileName) + ".");
    return;
  }
  for (auto& [name, value] : parsed.doc.items()) {
    // Null for a value that is not a string, which then counts as unknown just like an unknown
    // word.
    const std::string* text = value.get_ptr<const std::string*>();
    auto known = text ? std::find_if(std::begin(kAllStatuses), std::end(kAllStatuses),
                                     [&](Status s) { return *text == StatusName(s); })
                      : std::end(kAllStatuses);
    if (known == std::end(kAllStatuses)) {
      // The permission counts as not asked; the other answers stand.
      device_.log().Warning("[Permissions] Ignoring the answer for " + name + " in " + kFileName + ": not a status.");
      unread_[name] = value;
      continue;
    }
    status_[name] = *known;
  }
}

void Permissions::Save() {
  nlohmann::json doc = nlohmann::json::object();
  // Unreadable entries go in first, so that a newer answer for the same name replaces the old
  // value.
  for (auto& [name, value] : unread_) doc[name] = value;
  for (auto& [name, status] : status_) doc[name] = std::string(StatusName(status));
  std::string error;
  // A failed write is only logged; the status in memory still holds for this run. Invalid UTF-8 in
  // a name is replaced, where the default dump would throw.
  if (!engine::WriteFileAtomically(device_.app().persistentDataPath() / kFileName,
                                   doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), error))
    device_.log().Warning("[Permissions] Could not remember the answer: " + error);
}

}  // namespace hummbox::permission
