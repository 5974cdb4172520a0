// The connectivity monitor against a real hummbox-server child serving HTTPS on 127.0.0.1 with a
// certificate of the test's own: the results in order as the server stops and comes back (the
// event on the first result and on each change only, the pop-up and its retry button), answers
// that do not count as online (a portal's redirect among them), addresses it refuses, and the pace of
// its probes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "multiplayer/InternetConnectionManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "server/common/SelfSignedCertificate.h"
#include "tests/server/support/ServerProcess.h"

namespace hummbox::multiplayer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInvalidUrl = "[InternetConnectionManager] Assign a valid HTTPS connection-check URL.";

class ConnectivityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new engine::TempFolder("connectivity");
    server::crypto::SelfSignedCertificate tls;
    std::string error;
    ASSERT_TRUE(server::crypto::SelfSignedCertificate::LoadOrMake(folder_->path() / "tls", tls, error)) << error;
    cert_ = tls.certificateFile().string();
    key_ = tls.keyFile().string();
    StartServer(0);
    // A portal's answer: a redirect to the probe route itself, which only following it would reach.
    portal_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
    portal_->Get("/login", [](const httplib::Request&, httplib::Response& r) {
      r.set_redirect(server_->url() + "/generate_204");
    });
    portal_->set_keep_alive_timeout(1);
    portalPort_ = portal_->bind_to_any_port("127.0.0.1");
    portalThread_ = std::thread([] { portal_->listen_after_bind(); });
  }
  static void TearDownTestSuite() {
    portal_->stop();
    portalThread_.join();
    portal_.reset();
    server_.reset();
    delete folder_;
  }
  static void StartServer(int port) {
    server_ = std::make_unique<testing::ServerProcess>(
        HUMMBOX_SERVER_BINARY,
        std::vector<std::string>{"--data", (folder_->path() / "data").string(), "--tls-cert", cert_, "--tls-key", key_,
                                 "--signin-rate", "0"},
        (folder_->path() / "server.log").string(), port);
  }
  void SetUp() override { ASSERT_TRUE(server_->Started()) << server_->Log(); }

  // A monitor as a scene holds it, wired to a pop-up with its message and retry button.
  InternetConnectionManager* Make(const std::string& url, float interval = 1, std::int32_t timeout = 2) {
    engine::DeviceScope scope(dev);
    popup = dev.CreateObject("OfflinePopup");
    message = dev.CreateObject("Message", popup)->AddComponent<ui::Label>();
    retry = dev.CreateObject("RetryButton", popup)->AddComponent<ui::Button>();
    engine::GameObject* host = dev.CreateObject("InternetConnectionManager");
    host->SetActive(false);
    auto* m = host->AddComponent<InternetConnectionManager>();
    m->m_CheckUrl = url;
    m->m_TrustedCertificateFile = cert_;
    m->m_CheckInterval = interval;
    m->m_RequestTimeout = timeout;
    m->m_OfflinePopup = popup;
    m->m_MessageText = message;
    m->m_RetryButton = retry;
    m->ConnectionChanged.Subscribe([this](bool connected) { events.push_back(connected); });
    host->SetActive(true);
    return m;
  }
  // Steps frames (each frame a 60th of a second on the device's clock) until `done`, at most
  // 20 s of real time; counts the probes that finished and notes when each began.
  bool Run(InternetConnectionManager* m, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      bool was = m->IsChecking();
      party.StepFrame();
      if (!was && m->IsChecking()) starts.push_back(dev.time().unscaledTime());
      if (was && !m->IsChecking()) ++finished;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::string Url(const std::string& path) const { return server_->url() + path; }

  static inline engine::TempFolder* folder_ = nullptr;
  static inline std::unique_ptr<testing::ServerProcess> server_;
  static inline std::string cert_, key_;
  static inline std::unique_ptr<httplib::SSLServer> portal_;
  static inline std::thread portalThread_;
  static inline int portalPort_ = 0;

  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::GameObject* popup = nullptr;
  ui::Label* message = nullptr;
  ui::Button* retry = nullptr;
  std::vector<bool> events;
  std::vector<double> starts;
  int finished = 0;
};

TEST_F(ConnectivityTest, ResultsFollowTheServerAsItStopsAndComesBack) {
  InternetConnectionManager* m = Make(Url("/generate_204"));
  EXPECT_TRUE(m->IsChecking());       // the first probe starts at once
  EXPECT_FALSE(popup->activeSelf());  // no result yet: no pop-up
  ASSERT_TRUE(Run(m, [&] { return m->HasCheckedConnection(); }));
  EXPECT_TRUE(m->IsConnected());
  EXPECT_EQ(events, (std::vector<bool>{true}));
  ASSERT_TRUE(Run(m, [&] { return finished >= 2; }));  // the same result again raises nothing
  EXPECT_EQ(events, (std::vector<bool>{true}));
  EXPECT_FALSE(popup->activeSelf());

  const int port = server_->port();
  server_->Stop();
  ASSERT_TRUE(Run(m, [&] { return !m->IsConnected(); }));
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(message->text(), InternetConnectionManager::kOfflineMessage);
  EXPECT_TRUE(retry->interactable());
  const int offlineAt = finished;
  ASSERT_TRUE(Run(m, [&] { return finished >= offlineAt + 2 && !m->IsChecking(); }));
  EXPECT_EQ(events, (std::vector<bool>{true, false}));

  // Retry while offline: the pop-up stays, reading that it checks, its button off meanwhile.
  ASSERT_TRUE(retry->Press());
  party.StepFrame();
  ASSERT_TRUE(m->IsChecking());
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(message->text(), "Checking connection...");
  EXPECT_FALSE(retry->interactable());
  ASSERT_TRUE(Run(m, [&] { return !m->IsChecking(); }));
  EXPECT_EQ(message->text(), InternetConnectionManager::kOfflineMessage);
  EXPECT_TRUE(retry->interactable());

  StartServer(port);
  ASSERT_TRUE(server_->Started()) << server_->Log();
  ASSERT_TRUE(Run(m, [&] { return m->IsConnected(); }));
  EXPECT_EQ(events, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(ConnectivityTest, OnlyA204OverHttpsCountsAsOnline) {
  struct Case {
    const char* why;
    std::string path;  // on the test's server; a whole address when it has a scheme
    bool online;
    bool refused;  // the address itself is refused (an error is logged)
  } cases[] = {
      {"the probe route", "/generate_204", true, false},
      {"an address with a query of its own", "/generate_204?from=test", true, false},
      {"a page answering 200", "/v1/status", false, false},
      {"no such page", "/nothing-here", false, false},
      {"a redirect, even to the probe route", "https://127.0.0.1:" + std::to_string(portalPort_) + "/login", false,
       false},
      {"plain HTTP", "http://127.0.0.1:1/generate_204", false, true},
      {"not an address", "generate_204", false, true},
      {"unset", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    events.clear();
    engine::Party p{1.0 / 60};
    engine::Device& phone = p.AddDevice("phone");
    bool whole = c.path.empty() || c.path.find(':') != std::string::npos || c.path[0] != '/';
    InternetConnectionManager* m = nullptr;
    {
      // Another device each time: each has its own one monitor.
      engine::DeviceScope scope(phone);
      engine::GameObject* host = phone.CreateObject("InternetConnectionManager");
      host->SetActive(false);
      m = host->AddComponent<InternetConnectionManager>();
      m->m_CheckUrl = whole ? c.path : Url(c.path);
      m->m_TrustedCertificateFile = cert_;
      m->ConnectionChanged.Subscribe([this](bool connected) { events.push_back(connected); });
      host->SetActive(true);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!m->HasCheckedConnection() && std::chrono::steady_clock::now() < until) {
      p.StepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(m->HasCheckedConnection());
    EXPECT_EQ(m->IsConnected(), c.online);
    EXPECT_EQ(events, (std::vector<bool>{c.online}));
    EXPECT_EQ(phone.log().Contains(kInvalidUrl), c.refused);
  }
}

TEST_F(ConnectivityTest, ProbesAtLeastASecondApartAndFocusDuringAProbeAddsNone) {
  InternetConnectionManager* m = Make(Url("/generate_204"), 0.2f);
  dev.NotifyFocus(true);  // during the first probe: dropped
  ASSERT_TRUE(Run(m, [&] { return starts.size() >= 2; }));
  dev.NotifyFocus(false);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GE(starts[1] - (starts[0] - 1.0 / 60), 1.0);  // the first began in the frame before
  EXPECT_LT(starts[1] - starts[0], 1.6);
  // Focus regained while idle: a probe at once.
  ASSERT_TRUE(Run(m, [&] { return !m->IsChecking(); }));
  dev.NotifyFocus(true);
  party.StepFrame();
  EXPECT_TRUE(m->IsChecking());
}

TEST_F(ConnectivityTest, AProbeWithNoAnswerIsAbortedAtItsDeadline) {
  // A socket that listens and never answers: the connection opens, the handshake never ends.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t length = sizeof at;
  getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length);
  // The deadline is in the machine's time, as the answer would be.
  const auto began = std::chrono::steady_clock::now();
  InternetConnectionManager* m =
      Make("https://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/generate_204", 1, /*timeout=*/0);  // 0: 1 s
  ASSERT_TRUE(Run(m, [&] { return m->HasCheckedConnection(); }));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  close(silent);
  EXPECT_FALSE(m->IsConnected());
  EXPECT_EQ(events, (std::vector<bool>{false}));
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_GE(took, 1.0 - 1e-3);
  EXPECT_LT(took, 4.0) << "the one-second deadline ended it, not the default five";
}

TEST_F(ConnectivityTest, ALaterCopyDestroysItselfAndTheFirstKeepsRunning) {
  InternetConnectionManager* first = Make(Url("/generate_204"));
  engine::Handle<InternetConnectionManager> second;
  {
    engine::DeviceScope scope(dev);
    second = dev.CreateObject("Copy")->AddComponent<InternetConnectionManager>();
    party.StepFrame();
    EXPECT_EQ(InternetConnectionManager::Instance(), first);
  }
  EXPECT_FALSE(second);
  ASSERT_TRUE(Run(first, [&] { return first->HasCheckedConnection(); }));
  EXPECT_TRUE(first->IsConnected());
}

}  // namespace
}  // namespace hummbox::multiplayer
