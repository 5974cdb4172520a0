/*
 * Runs the whole start-up as one coroutine that Start launches and does not wait for. The
 * coroutine subscribes to the session's status event, awaits its initialization and loads the menu
 * scene. Every failure inside the try block reaches the same reporting code at the end. The screen
 * can be destroyed during the wait, so members are touched afterwards only once the life token has
 * been checked.
 */
#include "shell/StartSceneManager.h"

#include <exception>

#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"

namespace hummbox::shell {

void StartSceneManager::Start() {
  engine::Forget(StartUpAsync(), "StartSceneManager");
}

void StartSceneManager::OnDestroy() {
  Unsubscribe();
}

engine::Task<void> StartSceneManager::StartUpAsync() {
  // Both outlive this screen: the device for the log, the token to tell whether it still stands.
  engine::Device& device = this->device();
  std::weak_ptr<engine::LifeToken> life = LifeWeak();
  std::exception_ptr failure;
  try {
    m_SessionManager = multiplayer::SessionManager::Instance();
    multiplayer::SessionManager* session = m_SessionManager.Get();
    if (!session) throw engine::InvalidOperationException("Add an active SessionManager to the startup scene.");
    if (engine::text::IsBlank(m_MainMenuScene) || !device.scenes().IsInBuild(m_MainMenuScene))
      throw engine::InvalidOperationException("Scene '" + m_MainMenuScene + "' is missing from the build scene list.");
    // Subscribed before InitializeAsync starts, so texts sent during it reach the label. The
    // current status is read separately because it may have been set before this point.
    session->InitializationStatusChanged.Subscribe(this, &StartSceneManager::OnInitializationStatusChanged);
    const std::string& status = session->InitializationStatus();
    SetStatus(engine::text::IsBlank(status) ? "Initializing..." : status);

    co_await session->InitializeAsync();
    // From here on `this` may be gone; returning now keeps the code below from reading its
    // members.
    if (life.expired()) co_return;

    // Looked up again through the handle, since the session may have been destroyed during the
    // wait.
    session = m_SessionManager.Get();
    if (!session || !session->IsInitialized())
      throw engine::InvalidOperationException("Initialization did not complete.");
    // Done before the last text, so a late status event can't replace it.
    Unsubscribe();
    SetStatus("Loading main menu...");
    device.scenes().LoadScene(m_MainMenuScene);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // Logged through the local device reference, so a failure is recorded even when the screen is
  // gone; the label and the subscription need the check below first.
  device.log().Error("[StartSceneManager] " + engine::DescribeException(failure));
  if (life.expired()) co_return;
  SetStatus("Startup failed: " + engine::MessageOf(failure));
  Unsubscribe();
}

void StartSceneManager::OnInitializationStatusChanged(const std::string& message, bool /*inProgress*/) {
  SetStatus(message);
}

void StartSceneManager::SetStatus(const std::string& message) {
  if (ui::Label* label = m_StartSceneStatusText.Get()) label->SetText(message);
}

// Does nothing while the handle is empty, as when the screen is destroyed before a session was
// found.
void StartSceneManager::Unsubscribe() {
  if (multiplayer::SessionManager* session = m_SessionManager.Get())
    session->InitializationStatusChanged.Unsubscribe(this, &StartSceneManager::OnInitializationStatusChanged);
}

}  // namespace hummbox::shell
