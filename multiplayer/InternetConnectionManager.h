// InternetConnectionManager: watches whether the device can reach the internet. It probes an
// HTTPS address that answers 204 — at once when enabled, again a few seconds after each probe,
// and early when the app regains focus, resumes or the player presses retry — and while the last
// probe failed it shows the offline pop-up. ConnectionChanged is raised on the first result and
// on every change. One persistent instance per device; a later copy destroys itself.
//
// The probe address and the certificate to trust for it come from the device's "connectivity"
// settings ("checkUrl", "caFile") when the designer left them empty; the game points them at
// its backend's /generate_204.
//
// Needs: platform/http (HttpClient, Url), platform/settings, platform/ui (Button, Label),
// platform/engine (Component, Routine, Event, Singleton, Random, Log).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace hummbox::multiplayer {

class InternetConnectionManager : public engine::Component {
 public:
  static constexpr const char* kOfflineMessage = "Unable to connect.\nCheck your internet connection and try again.";
  static constexpr const char* kCheckingMessage = "Checking connection...";

  std::string m_CheckUrl;             // empty: the "checkUrl" setting
  float m_CheckInterval = 5;          // seconds between probes, at least 1
  std::int32_t m_RequestTimeout = 5;  // seconds one probe may take, at least 1
  engine::Handle<engine::GameObject> m_OfflinePopup;
  engine::Handle<ui::Label> m_MessageText;
  engine::Handle<ui::Button> m_RetryButton;
  std::string m_TrustedCertificateFile;  // PEM to trust for the probe; empty: the "caFile" setting, else the system's

  static InternetConnectionManager* Instance();

  bool HasCheckedConnection() const { return m_HasCheckedConnection; }
  bool IsConnected() const { return m_IsConnected; }
  bool IsChecking() const { return m_IsChecking; }
  engine::Event<bool> ConnectionChanged;

  void RetryConnection();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine MonitorConnection();
  engine::Routine CheckConnection();
  void FinishCheck(bool connected);
  void UpdatePopup();
  void RequestCheck();
  void ReleaseRequest();
  std::string NewCheckId();

  bool m_Registered = false;
  bool m_HasCheckedConnection = false;
  bool m_IsConnected = false;
  bool m_IsChecking = false;
  engine::RoutineId m_Monitor = 0;
  std::unique_ptr<http::HttpClient> m_Http;
  engine::Task<http::HttpResponse> m_ActiveRequest;
  bool m_CheckRequested = false;
};

}  // namespace hummbox::multiplayer
