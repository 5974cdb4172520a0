/*
 * Runs a room button's press as one unawaited coroutine that may pause for the microphone answer
 * and an advertisement before it starts a room operation. m_RoomActionPending spans the whole
 * press, while m_IsBusy locks the controls and is dropped and raised again between steps. The
 * panel's own texts and the room controller's events meet in SetStatus and ShowStatus, and Update
 * hides a text when its time is up. The panel can be destroyed during a wait, so code that goes on
 * to use members takes a life token beforehand and asks IsGone afterwards.
 */
#include "shell/SessionUIManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "multiplayer/MicrophonePermissionManager.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/sessions/Room.h"
#include "profile/PlayerDataManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "shell/MainMenuManager.h"

namespace hummbox::multiplayer {

namespace {

const char* const kMicLogPrefix = "[SessionUIManager] ";
const char* const kNoSessionManager = "Session Manager not found.";
// Compared with the text the room controller sends, so the two must match to the letter; otherwise
// HandleSessionStatus does not give the message its own display time.
const char* const kLeavingRoom = "Leaving room...";

// A decimal whole number: an optional sign and digits, within 32 bits.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  // The sign is taken off by hand because std::from_chars accepts no leading plus.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars would read a minus itself, so without this check "+-5" would pass as -5.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end must be reached too: "4x" parses as 4 but stops before the x and is refused.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (negative) value = -value;
  // The value is held in 64 bits, so 2147483648 can still be negated and pass as the smallest
  // 32-bit number, while without its minus it is refused.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

template <class W>
void SetInteractable(const engine::Handle<W>& widget, bool on) {
  if (W* w = widget.Get()) w->SetInteractable(on);
}

}  // namespace

// Lifecycle --------------------------------------------------------------------------------

void SessionUIManager::Start() {
  // The order matters: the status line is cleared before subscribing, because subscribing may at
  // once show the controller's current status, which a later clear would wipe.
  RegisterButtonEvents();
  InitializeUI();
  SetStatus("", false);
  HideMicrophonePermissionPopup();
  m_UIStarted = true;
  SubscribeToSessionManager();
}

void SessionUIManager::OnEnable() {
  // An enable that comes before Start leaves the subscription to Start. After a later enable, the
  // subscription shows again a status that is still current.
  if (m_UIStarted) SubscribeToSessionManager();
}

void SessionUIManager::OnDisable() {
  UnsubscribeFromSessionManager();
}

void SessionUIManager::Update() {
  // Looked up each frame so that a controller that appears late or is replaced gets picked up;
  // while it is the same one, the call ends after a comparison.
  SubscribeToSessionManager();
  // Unscaled time keeps running at time scale 0, so a text also goes away while the game is
  // paused.
  if (m_StatusHideAt >= 0 && device().time().unscaledTime() >= m_StatusHideAt) SetStatus("", false);
}

void SessionUIManager::OnDestroy() {
  // Set before the waits are completed, so that a press resumed by them finds IsGone true, and
  // SetBusy, SetStatus and ShowStatus do nothing from here on.
  m_Destroyed = true;
  // The waits end as refused; the presses that awaited them see the panel gone and stop.
  if (m_AdCompletion) m_AdCompletion->TrySetResult(false);
  if (m_MicrophonePermissionResultSource) m_MicrophonePermissionResultSource->TrySetResult(false);
  UnregisterButtonEvents();
  UnsubscribeFromSessionManager();
}

void SessionUIManager::RegisterButtonEvents() {
  if (ui::Button* b = m_QuickPlayButton.Get()) b->onClick.AddListener(this, &SessionUIManager::OnQuickPlayClicked);
  if (ui::Button* b = m_CreateSessionButton.Get())
    b->onClick.AddListener(this, &SessionUIManager::OnCreateSessionClicked);
  if (ui::Button* b = m_JoinSessionButton.Get()) b->onClick.AddListener(this, &SessionUIManager::OnJoinSessionClicked);
  if (ui::Button* b = m_EnableMicrophoneButton.Get())
    b->onClick.AddListener(this, &SessionUIManager::OnEnableMicrophoneClicked);
}

void SessionUIManager::UnregisterButtonEvents() {
  if (ui::Button* b = m_QuickPlayButton.Get()) b->onClick.RemoveListener(this, &SessionUIManager::OnQuickPlayClicked);
  if (ui::Button* b = m_CreateSessionButton.Get())
    b->onClick.RemoveListener(this, &SessionUIManager::OnCreateSessionClicked);
  if (ui::Button* b = m_JoinSessionButton.Get())
    b->onClick.RemoveListener(this, &SessionUIManager::OnJoinSessionClicked);
  if (ui::Button* b = m_EnableMicrophoneButton.Get())
    b->onClick.RemoveListener(this, &SessionUIManager::OnEnableMicrophoneClicked);
  // Added in InitializeUI rather than in RegisterButtonEvents, but removed here with the others.
  if (ui::InputField* f = m_MaxPlayersInput.Get())
    f->onValueChanged.RemoveListener(this, &SessionUIManager::OnCapacityTyped);
}

void SessionUIManager::InitializeUI() {
  ui::InputField* field = m_MaxPlayersInput.Get();
  if (!field) return;
  field->onValueChanged.AddListener(this, &SessionUIManager::OnCapacityTyped);
  field->SetTextWithoutNotify(std::to_string(m_DefaultMaxPlayers));
}

void SessionUIManager::OnCapacityTyped(const std::string& text) {
  // The capacity field takes whole numbers only: a leading sign and digits.
  std::string kept;
  // A sign is kept only while nothing has been kept before it: "a-3" becomes "-3" and "3-4"
  // becomes "34". A lone sign stays, so that a number can be typed after it; TryGetMaxPlayers
  // refuses it later.
  for (char c : text)
    if ((c >= '0' && c <= '9') || (kept.empty() && (c == '-' || c == '+'))) kept.push_back(c);
  // Written back without notifying, or the correction would call this handler again.
  if (kept != text)
    if (ui::InputField* field = m_MaxPlayersInput.Get()) field->SetTextWithoutNotify(kept);
}

// Presses -------------------------------------------------------------------------------

void SessionUIManager::OnQuickPlayClicked() {
  // Logged ahead of the checks, so a press that they refuse is counted too.
  services::AnalyticsManager::TryLog(device(), [] { services::AnalyticsManager::LogQuickPlayButtonClicked(); });
  engine::Forget(RunRoomButtonAsync(&SessionUIManager::ExecuteQuickPlay, true), "SessionUIManager");
}

void SessionUIManager::OnCreateSessionClicked() {
  services::AnalyticsManager::TryLog(device(), [] { services::AnalyticsManager::LogCreatePrivateRoom(); });
  engine::Forget(RunRoomButtonAsync(&SessionUIManager::ExecuteCreateSession, true), "SessionUIManager");
}

void SessionUIManager::OnJoinSessionClicked() {
  services::AnalyticsManager::TryLog(device(), [] { services::AnalyticsManager::LogJoinPrivateRoom(); });
  engine::Forget(RunRoomButtonAsync(&SessionUIManager::ExecuteJoinSession, false), "SessionUIManager");
}

engine::Task<void> SessionUIManager::RunRoomButtonAsync(Step action, bool allowAd) {
  // m_IsBusy alone would not do: it is dropped during a press, for instance just before the room
  // step, or when the player closes the pop-up while the system dialog is up. m_RoomActionPending
  // still refuses a second press then.
  if (m_RoomActionPending || m_IsBusy) co_return;
  SessionManager* session = SessionManager::Instance();
  if (!session) {
    SetStatus(kNoSessionManager, false);
    co_return;
  }
  if (session->IsSessionBusy() || session->IsInSession() || session->CurrentSession()) co_return;

  // The device outlives this panel: the log, the time scale and the ad's callback use it.
  engine::Device& device = this->device();
  // Taken while the panel is surely alive. After a wait, `this` may point to freed memory, so the
  // token is asked before a member is read.
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  m_RoomActionPending = true;
  bool adAsked = false;
  std::exception_ptr failure;
  try {
    bool goOn = true;
    // A failed check ends the press whether or not a menu is there to show the tickets panel.
    if (!CheckTickets()) {
      if (shell::MainMenuManager* menu = shell::MainMenuManager::Instance()) menu->ShowTicketsPanel();
      goOn = false;
    }
    if (goOn) {
      bool granted = co_await EnsureMicrophoneAccess();
      goOn = granted && !IsGone(life, this);
    }
    if (goOn) {
      SetBusy(true);
      services::AdsManager* ads = services::AdsManager::Instance();
      if (allowAd && ads && device.random().Range(0, 2) == 0) {
        engine::TaskCompletionSource<bool> completion;
        // The member lets OnDestroy end this wait; the callback has its own copy and can end it
        // without the panel.
        m_AdCompletion = completion;
        adAsked = true;
        // Captures the device and not the panel, so a callback that arrives after the panel is
        // destroyed still restores the time scale.
        ads->ShowInterstitialAds([completion, &device]() mutable {
          device.time().SetTimeScale(1);
          completion.TrySetResult(true);
        });
        engine::Task<bool> closed = completion.GetTask();
        bool shown = co_await closed;
        if (IsGone(life, this)) {
          goOn = false;
        } else {
          m_AdCompletion.reset();
          // False ends the press without a room step and without logging an advertisement.
          goOn = shown;
          if (shown) {
            services::AnalyticsManager::TryLog(
                device, [] { services::AnalyticsManager::LogInterstitialAdShown("main_menu_scene"); });
            device.time().SetTimeScale(1);
          }
        }
      }
    }
    // A panel that was switched off during the waits starts no room operation, though it still
    // exists.
    if (goOn && !IsGone(life, this) && isActiveAndEnabled()) {
      // Dropped so that the step starts idle: SetStatus swaps in start-up texts only while busy,
      // so a refusal such as "Enter a session code." appears as written. AwaitRoomOperation raises
      // the flag again.
      SetBusy(false);
      co_await (this->*action)();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Whichever way the press ended, a game paused for its advertisement runs again.
  if (adAsked) device.time().SetTimeScale(1);
  // Logged before the IsGone check, since the device can be used without the panel; the status
  // text below cannot.
  if (failure) device.log().Error(engine::DescribeException(failure));
  if (IsGone(life, this)) co_return;
  // Errors of the room operation itself are caught in AwaitRoomOperation, so this text is for what
  // the other steps throw.
  if (failure) SetStatus(engine::MessageOf(failure), false);
  m_RoomActionPending = false;
  SetBusy(false);
}

bool SessionUIManager::CheckTickets() const {
  profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
  // Without a ready profile the answer is no, and the press leads to the tickets panel. A ready
  // profile that holds no data passes; otherwise at least one ticket is needed. The count is read
  // here, not reduced.
  if (!profile || !profile->IsReady()) return false;
  if (!profile->Data()) return true;
  return profile->Data()->PlayerTickets > 0;
}

// Steps ---------------------------------------------------------------------------------

void SessionUIManager::LogRoomReached(engine::Device& device, const std::string& what, const sessions::Room& room) {
  device.log().Info(what + "\nCode: " + room.Code() + "\nPlayers: " + std::to_string(room.PlayerCount()) + "/" +
                    std::to_string(room.MaxPlayers()));
}

engine::Task<void> SessionUIManager::AwaitRoomOperation(RoomOperation start, std::string working,
                                                        std::string failed, bool showThrownMessage,
                                                        ReachedText reached) {
  engine::Device& device = this->device();
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  // Busy comes before the status: SetStatus keeps the working text for later only while m_IsBusy
  // is set, and SetBusy(false) clears it.
  SetBusy(true);
  SetStatus(working, true);
  std::exception_ptr failure;
  try {
    // Both functions are moved into the other coroutine's own parameters, so they do not depend on
    // this panel's members while the operation runs.
    engine::Task<std::shared_ptr<sessions::Room>> reaching =
        ReachRoomAsync(device, std::move(start), std::move(reached));
    std::shared_ptr<sessions::Room> room = co_await reaching;
    if (IsGone(life, this)) co_return;
    // An operation can fail without throwing, by giving no room; a reached room clears the line
    // instead. The text is set while still busy, so that a failed start-up can replace it with its
    // own explanation.
    SetStatus(room ? "" : GetSessionError(failed), false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) device.log().Error(engine::DescribeException(failure));
  if (IsGone(life, this)) co_return;
  // The controller's join error goes first if it has one. Without it, quick play shows the thrown
  // message, while create and join show their fixed text.
  if (failure) SetStatus(GetSessionError(showThrownMessage ? engine::MessageOf(failure) : failed), false);
  SetBusy(false);
}

engine::Task<std::shared_ptr<sessions::Room>> SessionUIManager::ReachRoomAsync(engine::Device& device,
                                                                               RoomOperation start,
                                                                               ReachedText reached) {
  engine::Task<std::shared_ptr<sessions::Room>> operation = start();
  std::shared_ptr<sessions::Room> room = co_await operation;
  // No room means no log entry, and an exception passes through to the caller.
  if (room) LogRoomReached(device, reached(*room), *room);
  co_return room;
}

SessionManager* SessionUIManager::RoomController() {
  // Looked up again rather than handed over from the first check, since the microphone and
  // advertisement waits lie between the two.
  SessionManager* session = SessionManager::Instance();
  if (!session) {
    device().log().Error("SessionManager.Instance is null.");
    SetStatus(kNoSessionManager, false);
  }
  return session;
}

engine::Task<void> SessionUIManager::ExecuteQuickPlay() {
  SessionManager* session = RoomController();
  if (!session) co_return;
  // Named, not written inside the co_await (see WaitCondition in platform/engine/Routine.h).
  RoomOperation start = [session] { return session->JoinRandomPublicSession(); };
  ReachedText reached = [](const sessions::Room& room) {
    // Quick play may end in a room of the player's own, and being host is how the log tells that
    // from joining one.
    return std::string(room.IsHost() ? "Created public room!" : "Joined public room!");
  };
  co_await AwaitRoomOperation(std::move(start), "Searching for public rooms...",
                              "Could not join or create a public room.", true, std::move(reached));
}

engine::Task<void> SessionUIManager::ExecuteCreateSession() {
  SessionManager* session = RoomController();
  if (!session) co_return;
  std::int32_t maxPlayers = 0;
  if (!TryGetMaxPlayers(maxPlayers)) co_return;
  // The name and capacity are copied into the operation, so it does not read them from the panel.
  RoomOperation start = [session, name = m_SessionName, maxPlayers] {
    return session->CreateSession(name, maxPlayers, true);
  };
  ReachedText reached = [](const sessions::Room&) { return std::string("Session created!"); };
  co_await AwaitRoomOperation(std::move(start), "Creating room...", "Failed to create private room.", false,
                              std::move(reached));
}

engine::Task<void> SessionUIManager::ExecuteJoinSession() {
  SessionManager* session = RoomController();
  if (!session) co_return;
  ui::InputField* field = m_SessionCodeInput.Get();
  if (!field) {
    device().log().Error("Session Code Input is not assigned.");
    SetStatus("Session code input is missing.", false);
    co_return;
  }
  // Trimmed, so spaces around a pasted code do no harm and a field of spaces counts as empty.
  std::string code = engine::text::Trim(field->text());
  if (code.empty()) {
    SetStatus("Enter a session code.", false);
    co_return;
  }
  RoomOperation start = [session, code] { return session->JoinSessionByCode(code); };
  ReachedText reached = [](const sessions::Room&) { return std::string("Joined session!"); };
  co_await AwaitRoomOperation(std::move(start), "Joining session " + code + "...", "Failed to join session.", false,
                              std::move(reached));
}

std::string SessionUIManager::GetSessionError(const std::string& fallback) const {
  SessionManager* session = SessionManager::Instance();
  // A blank error counts as none, so a failure does not leave the status line empty.
  if (session && session->LastJoinError() && !engine::text::IsBlank(*session->LastJoinError()))
    return *session->LastJoinError();
  return fallback;
}

bool SessionUIManager::TryGetMaxPlayers(std::int32_t& maxPlayers) {
  // On a false return this default stays in the output and the reason is already on the status
  // line; the caller stops there.
  maxPlayers = m_DefaultMaxPlayers;
  ui::InputField* field = m_MaxPlayersInput.Get();
  if (!field) {
    device().log().Error("Max Players Input is not assigned.");
    SetStatus("Max players input is missing.", false);
    return false;
  }
  std::string text = engine::text::Trim(field->text());
  if (text.empty()) {
    SetStatus("Enter the maximum number of players.", false);
    return false;
  }
  std::optional<std::int32_t> number = ParseWholeNumber(text);
  // Reached by a lone sign, which the field lets through, and by numbers beyond 32 bits such as
  // 99999999999.
  if (!number) {
    SetStatus("Max players must be a number.", false);
    return false;
  }
  // Both limits are themselves allowed: with the defaults 2, 3 and 4 pass, while 1 and 5 are
  // refused.
  if (*number < m_MinPlayers) {
    SetStatus(engine::text::Format("Minimum players is {0}.", m_MinPlayers), false);
    return false;
  }
  if (*number > m_MaxPlayersAllowed) {
    SetStatus("Maximum players is " + engine::text::Format("{0}.", m_MaxPlayersAllowed), false);
    return false;
  }
  maxPlayers = *number;
  return true;
}

// Busy state and status line --------------------------------------------------------------

void SessionUIManager::SetBusy(bool busy) {
  if (m_Destroyed) return;
  m_IsBusy = busy;
  if (busy) {
    // Cleared before subscribing, because a new subscription may report a failed start-up at once
    // and set the flag again. A failure reported before this press no longer replaces its texts.
    m_InitializationFailed = false;
    SubscribeToSessionManager();
  } else {
    m_OperationStatus.clear();
  }
  // The pop-up's own button is left out of the lock, since the player must press it while the
  // panel is busy waiting for the microphone.
  SetInteractable(m_QuickPlayButton, !busy);
  SetInteractable(m_CreateSessionButton, !busy);
  SetInteractable(m_JoinSessionButton, !busy);
  SetInteractable(m_MaxPlayersInput, !busy);
  SetInteractable(m_SessionCodeInput, !busy);
}

void SessionUIManager::SetStatus(const std::string& text, bool persistent) {
  if (m_Destroyed) return;
  std::string message = text;
  SessionManager* subscribed = m_SubscribedSessionManager.Get();
  // The press's text is stored even when the start-up text is shown in its place. With "Creating
  // room..." during start-up, the line shows the chain's progress, and HandleInitializationStatus
  // brings "Creating room..." back once the chain succeeds.
  if (persistent && m_IsBusy) {
    m_OperationStatus = message;
    // While the start-up chain runs, its text is the one that says what the press waits for.
    if (subscribed && subscribed->IsInitializing()) message = subscribed->InitializationStatus();
  }
  // A failed start-up explains why the press failed.
  if (m_InitializationFailed && m_IsBusy && !persistent && subscribed) message = subscribed->InitializationStatus();
  ShowStatus(message, persistent);
}

void SessionUIManager::ShowStatus(const std::string& message, bool persistent) {
  if (m_Destroyed) return;
  bool blank = engine::text::IsBlank(message);
  // Drops the deadline of the text before, which could otherwise hide a new persistent one.
  m_StatusHideAt = -1;
  // With the default of 4 seconds, a text shown at 10.0 hides at 14.0; a duration of 0 or less
  // still gives 0.1 seconds.
  if (!blank && !persistent) m_StatusHideAt = device().time().unscaledTime() + std::max(0.1f, m_ErrorDisplayDuration);
  if (ui::Label* label = m_StatusText.Get()) label->SetText(blank ? std::string() : message);
  // Without a separate box, the label's own object is switched on and off.
  if (engine::GameObject* box = m_StatusGameObject.Get())
    box->SetActive(!blank);
  else if (ui::Label* label = m_StatusText.Get())
    label->gameObject().SetActive(!blank);
}

void SessionUIManager::HandleSessionStatus(const std::string& message, bool inProgress) {
  SetStatus(message, inProgress);
  // Must follow SetStatus, which resets the deadline. It applies to a text sent as in progress
  // too, so this one goes away by itself.
  if (message == kLeavingRoom)
    m_StatusHideAt = device().time().unscaledTime() + std::max(0.1f, m_LeavingRoomStatusDuration);
}

void SessionUIManager::HandleInitializationStatus(const std::string& message, bool inProgress) {
  SessionManager* subscribed = m_SubscribedSessionManager.Get();
  // While the chain runs nothing has failed; once it stops, anything short of an initialized
  // controller counts as failure.
  m_InitializationFailed = inProgress ? false : !(subscribed && subscribed->IsInitialized());
  // If the press has no text yet, as during the microphone wait, the stored one is empty and the
  // line is hidden. Both branches use ShowStatus, because SetStatus would store the chain's text
  // as the press's own.
  if (!inProgress && !m_InitializationFailed && m_IsBusy)
    ShowStatus(m_OperationStatus, true);  // the press's own text comes back
  else
    ShowStatus(message, inProgress);
}

void SessionUIManager::SubscribeToSessionManager() {
  SessionManager* current = SessionManager::Instance();
  if (current == m_SubscribedSessionManager.Get()) return;
  UnsubscribeFromSessionManager();
  if (!current) return;
  // Stored before the calls below, since HandleInitializationStatus reads it to tell success from
  // failure.
  m_SubscribedSessionManager = current;
  current->InitializationStatusChanged.Subscribe(this, &SessionUIManager::HandleInitializationStatus);
  current->SessionStatusChanged.Subscribe(this, &SessionUIManager::HandleSessionStatus);
  // Events sent before the subscription were missed, so the current state is handled as if it had
  // just arrived. A room status is taken up only while in progress, so a finished one does not
  // reappear.
  if (!current->InitializationStatus().empty())
    HandleInitializationStatus(current->InitializationStatus(), current->IsInitializing());
  if (current->IsSessionStatusInProgress()) HandleSessionStatus(current->SessionStatus(), true);
}

void SessionUIManager::UnsubscribeFromSessionManager() {
  if (SessionManager* subscribed = m_SubscribedSessionManager.Get()) {
    subscribed->InitializationStatusChanged.Unsubscribe(this, &SessionUIManager::HandleInitializationStatus);
    subscribed->SessionStatusChanged.Unsubscribe(this, &SessionUIManager::HandleSessionStatus);
  }
  // Cleared even when the controller no longer exists, so the next subscription starts afresh.
  m_SubscribedSessionManager = {};
}

// The microphone pop-up ------------------------------------------------------------------

MicrophonePermissionManager* SessionUIManager::Microphone() {
  MicrophonePermissionManager* microphone = MicrophonePermissionManager::Instance();
  if (!microphone) {
    device().log().Error(std::string(kMicLogPrefix) + "MicrophonePermissionManager.Instance is null.");
    ShowMicrophonePermissionPopup();
  }
  return microphone;
}

engine::Task<bool> SessionUIManager::EnsureMicrophoneAccess() {
  MicrophonePermissionManager* microphone = Microphone();
  if (!microphone) co_return false;
  // With access already granted, neither the pop-up nor the busy state is touched.
  if (microphone->IsMicrophoneAccessGranted()) co_return true;
  ShowMicrophonePermissionPopup();
  SetBusy(true);
  if (m_MicrophonePermissionResultSource) {
    // The first waiter cleans up.
    engine::Task<bool> same = m_MicrophonePermissionResultSource->GetTask();
    bool result = co_await same;
    co_return result;
  }
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  engine::TaskCompletionSource<bool> source;
  // Kept in a member so that the pop-up's button, its closing and OnDestroy can end this wait.
  m_MicrophonePermissionResultSource = source;
  m_MicrophonePopupClosed = false;
  SetInteractable(m_EnableMicrophoneButton, true);
  engine::Task<bool> answer = source.GetTask();
  bool granted = co_await answer;
  if (IsGone(life, this)) co_return false;
  // Emptied so that the next press opens a new wait instead of getting this answer again.
  m_MicrophonePermissionResultSource.reset();
  SetBusy(false);
  if (granted) {
    HidePopup();
    co_return true;
  }
  // A refusal leaves the pop-up up with its button usable; a pop-up the player closed stays closed.
  if (!m_MicrophonePopupClosed) ShowMicrophonePermissionPopup();
  co_return false;
}

void SessionUIManager::OnEnableMicrophoneClicked() {
  if (m_MicrophoneRequestInProgress) return;
  MicrophonePermissionManager* microphone = Microphone();
  if (!microphone) return;
  if (microphone->IsMicrophoneAccessGranted()) {
    // Granted in the system settings meanwhile.
    HidePopup();
    CompleteMicrophonePermissionRequest(true);
    return;
  }
  // Set before the request, because the answer clears it. Until then further presses of the button
  // are ignored, and closing the pop-up does not end the wait.
  m_MicrophoneRequestInProgress = true;
  SetInteractable(m_EnableMicrophoneButton, false);
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  microphone->RequestMicrophoneAccess([this, life](bool granted) {
    if (IsGone(life, this)) return;
    // Cleared before the pop-up is shown again, which leaves the button as it is while a request
    // is running.
    m_MicrophoneRequestInProgress = false;
    if (granted) {
      HidePopup();
    } else {
      ShowMicrophonePermissionPopup();
      SetInteractable(m_EnableMicrophoneButton, true);
    }
    // Comes last, so the waiting press resumes with the pop-up and its button already in their
    // final state.
    CompleteMicrophonePermissionRequest(granted);
  });
}

void SessionUIManager::ShowMicrophonePermissionPopup() {
  if (engine::GameObject* popup = m_MicrophonePermissionPopup.Get()) popup->SetActive(true);
  if (!m_MicrophoneRequestInProgress) SetInteractable(m_EnableMicrophoneButton, true);
}

void SessionUIManager::HidePopup() {
  if (engine::GameObject* popup = m_MicrophonePermissionPopup.Get()) popup->SetActive(false);
  SetBusy(false);
}

void SessionUIManager::HideMicrophonePermissionPopup() {
  HidePopup();
  // Closing the pop-up ends a waiting press as refused, so the room buttons work again; while the
  // system dialog is up its answer ends the press instead.
  if (!m_MicrophoneRequestInProgress && m_MicrophonePermissionResultSource) {
    // Set before the wait is completed: the resumed press reads it, and would otherwise bring the
    // pop-up straight back.
    m_MicrophonePopupClosed = true;
    CompleteMicrophonePermissionRequest(false);
  }
}

void SessionUIManager::CompleteMicrophonePermissionRequest(bool granted) {
  // The button can also be pressed with no press waiting; then the answer has no one to go to and
  // is dropped.
  if (m_MicrophonePermissionResultSource) m_MicrophonePermissionResultSource->TrySetResult(granted);
}

}  // namespace hummbox::multiplayer
