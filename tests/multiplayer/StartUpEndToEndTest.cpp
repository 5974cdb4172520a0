// The start-up chain end to end: a phone's start scene against a hummbox-server child process on
// loopback, over the HTTP sign-in and cloud store. The profile made on the first run is there
// again after the game and the server have both restarted; with the server gone the chain fails
// visibly rather than hanging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "multiplayer/SessionManager.h"
#include "platform/engine/Party.h"
#include "platform/sessions/InstallHttp.h"
#include "profile/PlayerDataManager.h"
#include "scenes/StartScene.h"
#include "services/AuthenticationManager.h"
#include "tests/server/support/ServerProcess.h"

namespace hummbox::multiplayer {
namespace {

class StartUpEndToEnd : public ::testing::Test {
 protected:
  StartUpEndToEnd() {
    folder = std::filesystem::temp_directory_path() / ("hummbox-startup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~StartUpEndToEnd() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<testing::ServerProcess> StartServer(int port = 0) {
    auto server = std::make_unique<testing::ServerProcess>(
        HUMMBOX_SERVER_BINARY, std::vector<std::string>{"--data", (folder / "server").string(), "--threads", "2"},
        (folder / "server.log").string(), port);
    EXPECT_TRUE(server->Started()) << server->Log();
    return server;
  }

  // One run of the game on this phone: its data folder stays, its objects do not.
  struct Run {
    engine::Party party;
    engine::Device* device = nullptr;
    SessionManager* session = nullptr;
    profile::PlayerDataManager* profile = nullptr;
    std::vector<std::string> statuses;

    Run(const std::filesystem::path& data, const std::string& url) {
      auto config = party.Config("phone");
      config.dataFolder = data;
      device = &party.AddDevice(config);
      engine::DeviceScope scope(*device);
      sessions::InstallHttpServices(*device, {.baseUrl = url, .timeoutSeconds = 5});
      scenes::RegisterStartScene(*device);
      device->scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
      session = SessionManager::Instance();
      profile = profile::PlayerDataManager::Instance();
      session->InitializationStatusChanged.Subscribe([this](const std::string& m, bool) { statuses.push_back(m); });
    }
    template <class F>
    decltype(auto) On(F&& f) {
      engine::DeviceScope scope(*device);
      return f();
    }
    // Steps frames until `done`, for at most 15 s of real time (the answers come over HTTP).
    bool Until(const std::function<bool()>& done) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (!done() && std::chrono::steady_clock::now() < until) {
        party.StepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return done();
    }
    bool Ended() {
      return Until([&] { return !session->IsInitializing() && !session->InitializationStatus().empty(); }) ||
             session->IsInitialized();
    }
  };

  std::filesystem::path folder;
};

TEST_F(StartUpEndToEnd, TheChainRunsAgainstTheServerAndTheProfileOutlivesRestartsOfBoth) {
  auto server = StartServer();
  ASSERT_TRUE(server->Started());
  int port = server->port();
  std::string playerId;
  {
    Run game(folder / "phone", server->url());
    ASSERT_TRUE(game.Until([&] { return game.session->IsInitialized(); })) << game.session->InitializationStatus();
    EXPECT_EQ(game.statuses,
              (std::vector<std::string>{"Authenticating...", "Signed in. Loading player data...",
                                        "Synchronizing player name...", "Checking sound library...", ""}));
    EXPECT_EQ(game.profile->PlayerName(), "Player");
    playerId = game.On([] { return services::AuthenticationManager::PlayerId(); }).value_or("");
    game.On([&] {
      game.profile->SetPlayerName("Ann");
      game.profile->SetPlayerCoins(42);
      game.profile->TrySpendTickets(2);
      game.profile->AddOwnedSkin("Man2");
      game.profile->SetSelectedSkin("Man2");
    });
    ASSERT_TRUE(game.Until([&] { return !game.profile->HasUnsavedChanges(); }));
  }
  EXPECT_EQ(server->Stop(), 0);
  server = StartServer(port);  // the device keeps its sign-in for this address
  ASSERT_TRUE(server->Started());

  {
    Run again(folder / "phone", server->url());
    ASSERT_TRUE(again.Until([&] { return again.session->IsInitialized(); })) << again.session->InitializationStatus();
    EXPECT_EQ(again.On([] { return services::AuthenticationManager::PlayerId(); }), playerId);
    EXPECT_EQ(again.profile->PlayerName(), "Ann");
    EXPECT_EQ(again.profile->PlayerCoins(), 42);
    EXPECT_EQ(again.profile->PlayerTickets(), 3);
    EXPECT_EQ(again.profile->OwnedSkinIds(), (std::vector<std::string>{"Pabu", "Man2"}));
    EXPECT_EQ(again.profile->SelectedSkinId(), "Man2");
    EXPECT_TRUE(again.device->log().Contains("[SessionManager] Player name synchronized: Ann"));
    // Nothing secret in what the game logged.
    for (const auto& entry : again.device->log().Entries())
      EXPECT_EQ(entry.text.find("Bearer"), std::string::npos) << entry.text;
  }

  // The server goes away: a new run fails at sign-in, visibly, and leaves the status to show it.
  EXPECT_EQ(server->Stop(), 0);
  Run alone(folder / "phone", "http://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(alone.Ended());
  EXPECT_FALSE(alone.session->IsInitialized());
  EXPECT_EQ(alone.session->InitializationStatus(), "Authentication failed. Please try again.");
}

}  // namespace
}  // namespace hummbox::multiplayer
