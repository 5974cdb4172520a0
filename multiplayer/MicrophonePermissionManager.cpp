/*
 * Turns the system's permission answer into callbacks and an event. A request without access puts
 * its callback on a list and starts a coroutine, which opens the dialog, waits for the answer and
 * passes it to FinishRequest; that empties the list and then raises the event. While the coroutine
 * runs, later requests only join the list.
 */
#include "multiplayer/MicrophonePermissionManager.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Singleton.h"
#include "platform/permission/Permissions.h"

namespace hummbox::multiplayer {

namespace {
const char* const kLogPrefix = "[MicrophonePermissionManager] ";
}

MicrophonePermissionManager* MicrophonePermissionManager::Instance() {
  return engine::CurrentInstance<MicrophonePermissionManager>();
}

void MicrophonePermissionManager::Awake() {
  engine::ClaimPersistentInstance(this);
}

void MicrophonePermissionManager::OnDestroy() {
  // A copy that does not hold the instance slot must leave the holder's registration alone when it
  // is destroyed.
  if (device().GetInstance<MicrophonePermissionManager>() == this) device().ClearInstance(this);
}

bool MicrophonePermissionManager::IsMicrophoneAccessGranted() const {
  return permission::Permissions::Of(device()).IsGranted(permission::kRecordAudio);
}

void MicrophonePermissionManager::RequestMicrophoneAccess(Callback callback) {
  if (IsMicrophoneAccessGranted()) {
    if (callback) callback(true);
    MicrophonePermissionChanged.Invoke(true);
    return;
  }
  // A routine stopped from outside leaves its id behind, since only FinishRequest resets it. The
  // running test keeps new callers from queueing behind such a dead routine.
  if (requestCoroutine != 0 && IsCoroutineRunning(requestCoroutine)) {
    // One dialog at a time: this caller gets the open dialog's answer.
    pendingRequestCallback.push_back(std::move(callback));
    return;
  }
  pendingRequestCallback.clear();
  pendingRequestCallback.push_back(std::move(callback));
  requestCoroutine = StartCoroutine(RequestMicrophoneAccessRoutine());
}

engine::Routine MicrophonePermissionManager::RequestMicrophoneAccessRoutine() {
  // The system's handlers only set these; the answer is turned into callbacks on a frame check.
  struct Answer {
    bool granted = false;
    bool requestCompleted = false;
  };
  // The handlers share ownership, so one that fires after the routine has been stopped still
  // writes to live memory.
  auto answer = std::make_shared<Answer>();
  auto handler = [answer](bool granted) {
    return [answer, granted](const std::string& name) {
      if (name != permission::kRecordAudio) return;
      answer->granted = granted;
      answer->requestCompleted = true;
    };
  };
  // Plain denial, "don't ask again" and dismissal all become false; callers cannot tell them
  // apart.
  permission::Permissions::Of(device()).Request(permission::kRecordAudio, {.granted = handler(true),
                                                                           .denied = handler(false),
                                                                           .deniedDontAskAgain = handler(false),
                                                                           .dismissed = handler(false)});
  // The frame keeps `answer`; the condition only looks at it.
  co_await engine::WaitUntil([a = answer.get()] { return a->requestCompleted; });
  FinishRequest(answer->granted);
}

engine::Routine MicrophonePermissionManager::WaitForMicrophoneAccess() {
  if (IsMicrophoneAccessGranted()) co_return;
  auto done = std::make_shared<bool>(false);
  // Goes through the ordinary request, so it shares a dialog that is already open. The flag is
  // shared because the queued callback may outlive this routine.
  RequestMicrophoneAccess([done](bool) { *done = true; });
  co_await engine::WaitUntil([d = done.get()] { return *d; });
}

void MicrophonePermissionManager::FinishRequest(bool granted) {
  // The routine is still running here, so its id is cleared first; otherwise a callback that asks
  // again after a refusal would join the list of a finished dialog.
  requestCoroutine = 0;
  // Taken before they run, so a callback that asks again opens a new request.
  std::vector<Callback> callbacks = std::exchange(pendingRequestCallback, {});
  for (Callback& callback : callbacks)
    if (callback) callback(granted);
  MicrophonePermissionChanged.Invoke(granted);
  device().log().Info(std::string(kLogPrefix) + "Microphone access granted: " + (granted ? "True" : "False"));
}

}  // namespace hummbox::multiplayer
