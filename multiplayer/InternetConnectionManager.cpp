/*
 * Runs one probe loop as a coroutine while the component is enabled; each probe ends in a single
 * result that updates the pop-up and, if it is news, raises the event. Focus, resume and retry
 * never probe themselves: they set a flag that the loop's wait looks at, so probes cannot overlap.
 * Only the copy that claimed the device's instance in Awake takes part, which m_Registered
 * records. Disabling stops the loop and drops the running request, but the last result stays
 * readable.
 */
#include "multiplayer/InternetConnectionManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Singleton.h"
#include "platform/http/Url.h"
#include "platform/settings/ServiceSettings.h"

namespace hummbox::multiplayer {

InternetConnectionManager* InternetConnectionManager::Instance() {
  return engine::CurrentInstance<InternetConnectionManager>();
}

void InternetConnectionManager::Awake() {
  if (!engine::ClaimPersistentInstance(this)) return;
  m_Registered = true;
  auto section = settings::ServiceSettings::Of(device()).Section("connectivity");
  if (m_CheckUrl.empty()) m_CheckUrl = settings::ReadString(section, "checkUrl");
  if (m_TrustedCertificateFile.empty()) m_TrustedCertificateFile = settings::ReadString(section, "caFile");
  if (engine::GameObject* popup = m_OfflinePopup.Get()) popup->SetActive(false);
}

void InternetConnectionManager::OnEnable() {
  if (!m_Registered) return;
  if (ui::Button* b = m_RetryButton.Get()) b->onClick.AddListener(this, &InternetConnectionManager::RetryConnection);
  m_CheckRequested = true;
  m_Monitor = StartCoroutine(MonitorConnection());
}

void InternetConnectionManager::OnDisable() {
  if (!m_Registered) return;
  if (ui::Button* b = m_RetryButton.Get()) b->onClick.RemoveListener(this, &InternetConnectionManager::RetryConnection);
  // The loop stops before its request is released. The stopped probe never reaches FinishCheck, so
  // m_IsChecking has to be cleared here by hand.
  StopCoroutine(m_Monitor);
  m_Monitor = 0;
  ReleaseRequest();
  m_IsChecking = false;
}

void InternetConnectionManager::OnDestroy() {
  if (m_Registered) device().ClearInstance(this);
}

void InternetConnectionManager::OnApplicationFocus(bool focused) {
  if (focused) RequestCheck();
}

void InternetConnectionManager::OnApplicationPause(bool paused) {
  if (!paused) RequestCheck();
}

void InternetConnectionManager::RetryConnection() {
  RequestCheck();
}

void InternetConnectionManager::RequestCheck() {
  // A request made while a probe runs is dropped: that probe's answer is as fresh as it gets.
  if (!m_Registered || !isActiveAndEnabled() || m_IsChecking) return;
  m_CheckRequested = true;
}

engine::Routine InternetConnectionManager::MonitorConnection() {
  for (;;) {
    // Cleared before the probe, so the request now being served does not also end the wait below
    // at once.
    m_CheckRequested = false;
    co_await CheckConnection();
    // Counted from the end of the probe: with an interval of 5, a probe that ends at 12.0 s is
    // followed by one at 17.0 s. An interval of 0.2 is raised to 1.
    const double next = device().time().unscaledTime() + std::max(1.0, static_cast<double>(m_CheckInterval));
    co_await engine::WaitUntil([this, next] { return m_CheckRequested || device().time().unscaledTime() >= next; });
  }
}

engine::Routine InternetConnectionManager::CheckConnection() {
  m_IsChecking = true;
  UpdatePopup();
  http::Url url;
  std::string error;
  // An unusable address counts as a failed probe, so the pop-up appears and the loop tries again
  // after the interval.
  if (!http::Url::Parse(m_CheckUrl, url, error) || url.Scheme() != "https") {
    device().log().Error("[InternetConnectionManager] Assign a valid HTTPS connection-check URL.");
    FinishCheck(false);
    co_return;
  }
  const int timeout = std::max(1, m_RequestTimeout);
  http::HttpRequest request;
  // The changing id keeps a cache from answering with an earlier reply. "/p" becomes
  // "/p?check=..." and "/p?a=1" becomes "/p?a=1&check=...".
  request.url = url.Text() + (url.Text().find('?') == std::string::npos ? "?" : "&") + "check=" + NewCheckId();
  request.timeoutSeconds = timeout;
  request.maxRedirects = 0;  // a redirect is some portal's page, not the internet
  request.caFile = m_TrustedCertificateFile;
  request.maxBodyBytes = 64 * 1024;
  // A new connection each time: a kept one would prove little, and would hold a server's thread.
  request.headers.emplace_back("Connection", "close");
  if (!m_Http) m_Http = std::make_unique<http::HttpClient>(device());
  m_ActiveRequest = m_Http->SendAsync(std::move(request));
  // The answer comes in the machine's time, whatever pace the device's clock keeps.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  co_await engine::WaitUntil(
      [this, deadline] { return m_ActiveRequest.IsCompleted() || std::chrono::steady_clock::now() >= deadline; });
  bool connected = false;
  // A task still running at the deadline, a failed one, a transport error and any status but 204
  // all count as offline; a sign-in page sent with 200 does too. The answer is read before
  // ReleaseRequest drops the task that holds it.
  if (m_ActiveRequest.IsCompletedSuccessfully()) {
    const http::HttpResponse& answer = m_ActiveRequest.Result();
    connected = answer.error.empty() && answer.status == 204;
  }
  ReleaseRequest();
  FinishCheck(connected);
}

void InternetConnectionManager::ReleaseRequest() {
  // This client carries nothing but the probes, one at a time, so aborting everything on it ends
  // just the current one.
  if (m_ActiveRequest.IsValid() && !m_ActiveRequest.IsCompleted() && m_Http) m_Http->AbortAll();
  m_ActiveRequest = {};
}

void InternetConnectionManager::FinishCheck(bool connected) {
  const bool hadResult = m_HasCheckedConnection;
  const bool previous = m_IsConnected;
  m_IsConnected = connected;
  m_HasCheckedConnection = true;
  m_IsChecking = false;
  UpdatePopup();
  // m_IsConnected starts as false, so a first result of offline looks unchanged; hadResult gets it
  // reported anyway. The event comes last, when the getters and the pop-up already show the new
  // state.
  if (!hadResult || previous != connected) ConnectionChanged(connected);
}

void InternetConnectionManager::UpdatePopup() {
  if (engine::GameObject* popup = m_OfflinePopup.Get()) popup->SetActive(m_HasCheckedConnection && !m_IsConnected);
  if (ui::Label* message = m_MessageText.Get()) message->SetText(m_IsChecking ? kCheckingMessage : kOfflineMessage);
  // A press during a probe would be dropped by RequestCheck, so the button is off until the result
  // is in.
  if (ui::Button* retry = m_RetryButton.Get()) retry->SetInteractable(!m_IsChecking);
}

// Joins four random numbers, each padded to 8 hex digits (255 gives "000000ff"), into 32
// characters. The ninth char of the buffer holds the terminator.
std::string InternetConnectionManager::NewCheckId() {
  std::string hex;
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", device().random().NextUInt());
    hex += part;
  }
  return hex;
}

}  // namespace hummbox::multiplayer
