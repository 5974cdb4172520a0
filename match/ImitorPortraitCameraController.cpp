/*
 * Points a virtual camera at one player's focus point according to the match state. A start-up
 * routine waits until the game manager, voting manager and local player are found, then subscribes
 * to their events and frames the current state. State and voting events lead through the Focus
 * methods to SetFocus, which skips a target already in use, while the lobby returns the camera to
 * the pose it was first seen in.
 */
#include "match/ImitorPortraitCameraController.h"

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorVotingManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

void ImitorPortraitCameraController::Awake() {
  if (!virtualCamera) virtualCamera = GetComponent<anim::VirtualCamera>();
  CaptureDefaultPose();
}

void ImitorPortraitCameraController::CaptureDefaultPose() {
  anim::VirtualCamera* cam = virtualCamera.Get();
  // The first captured pose is kept for good. A later capture could record a position the camera
  // reached while tracking a player.
  if (defaultPoseCaptured || !cam) return;
  defaultPosition = cam->transform().position();
  defaultRotation = cam->transform().rotation();
  defaultPoseCaptured = true;
}

void ImitorPortraitCameraController::Start() {
  initializeCoroutine = StartCoroutine(Initialize());
}

engine::Routine ImitorPortraitCameraController::Initialize() {
  // Each attempt waits a frame, a successful one included; designer-set references cost none.
  while (!gameManager) {
    gameManager = ImitorGameManager::Instance();
    co_await engine::WaitForNextFrame();
  }
  while (!votingManager) {
    votingManager = device().FindObjectOfType<ImitorVotingManager>();
    co_await engine::WaitForNextFrame();
  }
  // The local player may not exist yet when the managers do, so this asks again each frame.
  while (!localPlayer) {
    if (ImitorGameManager* gm = gameManager.Get()) localPlayer = gm->GetLocalPlayer();
    co_await engine::WaitForNextFrame();
  }
  // Cleared before the routine ends so that OnDisable does not try to stop it afterwards.
  initializeCoroutine = 0;
  Subscribe();
  // Changes made before Subscribe raised no call here, so the present state is applied once by
  // hand.
  if (ImitorGameManager* gm = gameManager.Get()) FrameByState(gm->CurrentState());
}

void ImitorPortraitCameraController::Subscribe() {
  if (subscribed) return;
  if (ImitorGameManager* gm = gameManager.Get())
    stateSubscription_ = gm->StateChanged.Subscribe([this](ImitorGameState s) { FrameByState(s); });
  if (ImitorVotingManager* vm = votingManager.Get()) {
    recordingSubscription_ =
        vm->CurrentRecordingChanged.Subscribe([this](std::int32_t i) { OnVotingPlayerChanged(i); });
    completedSubscription_ = vm->VotingCompleted.Subscribe([this] { FocusLocalPlayer(); });
  }
  subscribed = true;
}

void ImitorPortraitCameraController::OnDisable() {
  if (subscribed) {
    // The managers are held by handles and may be gone by now, so each is checked before its
    // subscriptions are removed.
    if (ImitorGameManager* gm = gameManager.Get()) gm->StateChanged.Unsubscribe(stateSubscription_);
    if (ImitorVotingManager* vm = votingManager.Get()) {
      vm->CurrentRecordingChanged.Unsubscribe(recordingSubscription_);
      vm->VotingCompleted.Unsubscribe(completedSubscription_);
    }
    subscribed = false;
  }
  // Still nonzero if the object is disabled while waiting; stopping the routine keeps it from
  // subscribing afterwards.
  if (initializeCoroutine != 0) {
    StopCoroutine(initializeCoroutine);
    initializeCoroutine = 0;
  }
}

void ImitorPortraitCameraController::FrameByState(ImitorGameState state) {
  using S = ImitorGameState;
  switch (state) {
    case S::Lobby:
      ReturnToStartPose();
      return;
    case S::RoundStart:
    case S::PlaySound:
    case S::Recording:
    case S::RoundScore:
    case S::FinalScore:
      FocusLocalPlayer();
      return;
    case S::Voting:
      if (ImitorVotingManager* vm = votingManager.Get()) {
        std::int32_t index = vm->CurrentRecordingIndex();
        // A negative index names no recording, so the local player is framed until one is chosen.
        if (index < 0)
          FocusLocalPlayer();
        else
          FocusPlayerIndex(index);
      }
      return;
    // Takes HostMenu and values outside the enumeration; with the option off, the camera stays
    // where it is.
    default:
      if (returnToLocalPlayerOutsideVoting) FocusLocalPlayer();
      return;
  }
}

void ImitorPortraitCameraController::OnVotingPlayerChanged(std::int32_t index) {
  ImitorGameManager* gm = gameManager.Get();
  // An index change outside voting must not pull the camera away from the view chosen for that
  // state.
  if (gm && gm->CurrentState() == ImitorGameState::Voting) FocusPlayerIndex(index);
}

void ImitorPortraitCameraController::FocusLocalPlayer() {
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) return;
  if (!localPlayer) localPlayer = gm->GetLocalPlayer();
  if (ImitorPlayer* p = localPlayer.Get()) SetFocus(p);
}

void ImitorPortraitCameraController::FocusPlayerIndex(std::int32_t index) {
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) return;
  for (ImitorPlayer* p : gm->GetPlayers()) {
    if (p && p->PlayerIndex() == index) {
      SetFocus(p);
      return;
    }
  }
  // No listed player has this slot, for example after its owner has left, so the view falls back
  // to the local player.
  FocusLocalPlayer();
}

void ImitorPortraitCameraController::ReturnToStartPose() {
  anim::VirtualCamera* cam = virtualCamera.Get();
  if (!cam) return;
  // Does nothing if the pose was taken in Awake; it serves a camera that was assigned later.
  CaptureDefaultPose();
  // Without this reset, SetFocus would take the next request for the same player as already done
  // and leave the camera without a target.
  currentTarget_.Reset();
  // Tracking ends before the pose is forced, so the old target no longer steers the camera away
  // from it.
  cam->ClearTrackingTarget();
  if (!defaultPoseCaptured) return;
  cam->ForceCameraPosition(defaultPosition, defaultRotation);
  cam->transform().SetPositionAndRotation(defaultPosition, defaultRotation);
}

void ImitorPortraitCameraController::SetFocus(ImitorPlayer* player) {
  if (!player) return;
  anim::VirtualCamera* cam = virtualCamera.Get();
  if (!cam) return device().log().Error(std::string(kLogTag) + "Virtual Camera is not assigned.");
  engine::GameObject* focus = player->CameraFocusPoint();
  if (!focus)
    return device().log().Warning(
        std::string(kLogTag) +
        engine::text::Format("Camera Focus Point is missing on Player {0}.", player->PlayerIndex() + 1));
  // Repeated requests are common, since several states in a row frame the local player; the
  // tracking target is then left alone.
  if (focus == currentTarget_.Get()) return;
  currentTarget_ = focus;
  cam->SetTrackingTarget(&focus->transform());
}

}  // namespace hummbox::match
