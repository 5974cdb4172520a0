// ImitorPortraitCameraController: points the game scene's virtual camera at one character on
// each device — the local player while the rounds run, the performer whose take plays during
// voting, and back to the camera's start pose in the lobby. Not networked: every device frames
// for itself from the replicated match and voting state. The rig's own following (offset,
// damping) is the virtual camera's; this only sets its target and, for the lobby, its pose.
//
// Needs: platform/anim (VirtualCamera), match/ImitorGameManager, match/ImitorVotingManager,
// match/ImitorPlayer (cameraFocusPoint).
#pragma once

#include <cstdint>

#include "match/ImitorGameState.h"
#include "platform/anim/VirtualCamera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace hummbox::match {

class ImitorGameManager;
class ImitorPlayer;
class ImitorVotingManager;

class ImitorPortraitCameraController : public engine::Component {
 public:
  static constexpr std::string_view kLogTag = "[ImitorPortraitCameraController] ";

  // Designer-set.
  engine::Handle<anim::VirtualCamera> virtualCamera;  // unset: the one on this object
  engine::Handle<ImitorGameManager> gameManager;      // unset: the controller's Instance
  engine::Handle<ImitorVotingManager> votingManager;  // unset: any in the loaded scenes
  bool returnToLocalPlayerOutsideVoting = true;       // for states outside Lobby..FinalScore

  // The scene node tracked now, or none.
  engine::GameObject* currentTarget() const { return currentTarget_.Get(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void CaptureDefaultPose();
  engine::Routine Initialize();
  void Subscribe();
  void FrameByState(ImitorGameState state);
  void OnVotingPlayerChanged(std::int32_t index);
  void FocusLocalPlayer();
  void FocusPlayerIndex(std::int32_t index);
  void ReturnToStartPose();
  void SetFocus(ImitorPlayer* player);

  engine::Handle<ImitorPlayer> localPlayer;
  engine::Handle<engine::GameObject> currentTarget_;
  engine::Vec3 defaultPosition{};
  engine::Quat defaultRotation = engine::Quat::Identity();
  bool defaultPoseCaptured = false;
  engine::RoutineId initializeCoroutine = 0;
  bool subscribed = false;
  engine::SubscriptionId stateSubscription_ = 0, recordingSubscription_ = 0, completedSubscription_ = 0;
};

}  // namespace hummbox::match
