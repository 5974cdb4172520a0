// MicrophonePermissionManager: the long-lived service that tells whether the player has granted
// the microphone ("android.permission.RECORD_AUDIO") and asks the operating system for it. One
// system dialog at a time: whoever asks while one is open is queued and gets that dialog's
// answer, in the order they asked. Every answer is raised as MicrophonePermissionChanged and
// logged. The first copy on a device registers itself and stays across scene loads.
//
// Needs: platform/engine (Component, Routine, Event, Instance slot), platform/permission.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Routine.h"

namespace hummbox::multiplayer {

class MicrophonePermissionManager : public engine::Component {
 public:
  using Callback = std::function<void(bool granted)>;

  static MicrophonePermissionManager* Instance();

  // Asks the system on every read; nothing is cached.
  bool IsMicrophoneAccessGranted() const;
  bool CanUseMicrophone() const { return IsMicrophoneAccessGranted(); }

  // With access granted the callback runs with true before this returns; otherwise it runs with
  // the answer of the open dialog, or of a new one.
  void RequestMicrophoneAccess(Callback callback);
  void RequestMicrophoneAccess() { RequestMicrophoneAccess(Callback{}); }
  // Ends once access is granted, or once a request asked for it has been answered either way.
  engine::Routine WaitForMicrophoneAccess();

  // Raised after every answer, and with true whenever a request finds access granted already.
  engine::Event<bool> MicrophonePermissionChanged;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine RequestMicrophoneAccessRoutine();
  void FinishRequest(bool granted);

  // The open request's routine; 0 while none is open.
  engine::RoutineId requestCoroutine = 0;
  std::vector<Callback> pendingRequestCallback;
};

}  // namespace hummbox::multiplayer
