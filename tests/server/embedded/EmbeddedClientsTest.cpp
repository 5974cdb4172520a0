// The in-process sign-in and cloud store on a device of a manual-clock party, over the server's
// own service libraries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/engine/Party.h"
#include "platform/sessions/OnlineServices.h"
#include "platform/sessions/SessionServiceException.h"
#include "server/embedded/InstallEmbedded.h"
#include "tests/server/support/FailureOf.h"

using namespace hummbox;
using hummbox::testing::FailureOf;
using namespace hummbox::server::embedded;
using nlohmann::ordered_json;

namespace {

// Phones on one party, each with its own data folder and, by default, one shared in-memory-lived
// backend. Calls answer only as the party's clock is stepped, so a test can look at a task while
// it is still open.
class EmbeddedClientsTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep test processes running side by side out of each
  // other's files; the removal clears what an earlier run under the same name may have left.
  EmbeddedClientsTest() {
    folder = std::filesystem::temp_directory_path() / ("hummbox-embedded-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
  }
  ~EmbeddedClientsTest() override { std::filesystem::remove_all(folder); }

  // The name picks the data folder, so adding a phone under an earlier name gives it that phone's
  // files. The clients are stored in step with the devices: clients[i] belongs to party.device(i),
  // and whoever removes a device must keep the two lined up.
  engine::Device& AddPhone(const std::string& name, std::shared_ptr<EmbeddedBackend> b) {
    auto config = party.Config(name);
    config.dataFolder = folder / name;
    engine::Device& d = party.AddDevice(config);
    clients.push_back(std::make_unique<EmbeddedClients>(InstallEmbeddedServices(d, b)));
    return d;
  }
  sessions::SignInService& SignIn(std::size_t i) { return sessions::OnlineServices::Of(party.device(i)).SignIn(); }
  cloud::CloudStore& Cloud(std::size_t i) { return sessions::OnlineServices::Of(party.device(i)).Cloud(); }

  template <class T>
  engine::Task<T> Settle(engine::Task<T> task) {
    // Steps the party until the task is done or the limit of 5 is reached. The task comes back
    // either way, perhaps still open, so the caller has to check how it ended.
    party.RunUntil([&] { return task.IsCompleted(); }, 5);
    return task;
  }
  // Brings device i up and signed in; its player id.
  std::string SignedIn(std::size_t i) {
    // Initializing must come first, since a sign-in before it fails. On a device that is already
    // up it completes at once, so a test can call this again to sign the same device back in.
    // Without a player id the result is empty.
    engine::DeviceScope scope(party.device(i));
    EXPECT_TRUE(Settle(SignIn(i).InitializeServicesAsync()).IsCompletedSuccessfully());
    EXPECT_TRUE(Settle(SignIn(i).SignInAnonymouslyAsync()).IsCompletedSuccessfully());
    return SignIn(i).PlayerId().value_or("");
  }

  // Members go in reverse order, so the clients are destroyed before the backend and the party.
  std::filesystem::path folder;
  engine::Party party;
  std::shared_ptr<EmbeddedBackend> backend = std::make_shared<EmbeddedBackend>();
  std::vector<std::unique_ptr<EmbeddedClients>> clients;
};

TEST_F(EmbeddedClientsTest, SignInAnswersOnALaterFrameAndKeepsTheCredentialPrivate) {
  AddPhone("a", backend);
  engine::DeviceScope scope(party.device(0));
  auto& signIn = SignIn(0);
  EXPECT_EQ(signIn.State(), sessions::ServicesState::Uninitialized);
  // The refusal arrives through the task and not as a throw from the call itself.
  auto early = signIn.SignInAnonymouslyAsync();  // before the services are up
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(Settle(early)),
            "Initialize the online services before signing in.");

  auto init = signIn.InitializeServicesAsync();
  EXPECT_EQ(signIn.State(), sessions::ServicesState::Initializing);
  // A second call during start-up gets the task already running, not a new one.
  EXPECT_EQ(signIn.InitializeServicesAsync(), init);  // one run at a time
  EXPECT_FALSE(init.IsCompleted());
  EXPECT_TRUE(Settle(init).IsCompletedSuccessfully());
  EXPECT_TRUE(signIn.InitializeServicesAsync().IsCompleted());  // up already

  auto task = signIn.SignInAnonymouslyAsync();
  EXPECT_FALSE(task.IsCompleted());
  EXPECT_FALSE(signIn.IsSignedIn());
  EXPECT_FALSE(signIn.PlayerId());
  Settle(task).Result();
  ASSERT_TRUE(signIn.PlayerId());
  EXPECT_EQ(signIn.PlayerId()->size(), 32u);

  auto& credential = clients[0]->signIn.credential();
  struct stat st {};
  ASSERT_EQ(::stat(credential.path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0600 lets only the file's owner
  // read and write the credential.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(credential.Load()->size(), 64u);
}

TEST_F(EmbeddedClientsTest, ThePlayerAndItsRecordsSurviveARestartOfBothSides) {
  // Both sides keep their files under the test's folder, the backend in "backend" and the phone in
  // "a", so a restart can find them again.
  EmbeddedBackendConfig onDisk;
  onDisk.storageUrl = "sqlite:";
  onDisk.dataFolder = folder / "backend";
  std::string id;
  // Picked to show any rewriting on the way: sorting the keys would put A before Z, and a double
  // would round 9223372036854775806 up to 9223372036854775808.
  const ordered_json wallet = ordered_json::parse(R"({"PlayerName":"Ann","Z":1,"A":9223372036854775806})");
  {
    auto b = std::make_shared<EmbeddedBackend>(onDisk);
    AddPhone("a", b);
    id = SignedIn(0);
    engine::DeviceScope scope(party.device(0));
    Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", wallet}})).Result();
    // Device and clients go together, so the phone added after the restart is device 0 with
    // clients[0] again.
    party.RemoveDevice(party.device(0));
    clients.clear();
  }
  auto b = std::make_shared<EmbeddedBackend>(onDisk);
  AddPhone("a", b);  // the same data folder
  // The same id needs both halves to have lasted: the credential in the phone's folder and the
  // player in the backend's storage.
  EXPECT_EQ(SignedIn(0), id);
  engine::DeviceScope scope(party.device(0));
  auto items = Settle(Cloud(0).LoadAsync({"PlayerWalletV1"})).Result();
  EXPECT_EQ(items.at("PlayerWalletV1").JsonText(), R"({"PlayerName":"Ann","Z":1,"A":9223372036854775806})");
}

TEST_F(EmbeddedClientsTest, RecordsAreThePlayersOwnVerbatimAndAllOrNothing) {
  AddPhone("a", backend);
  AddPhone("b", backend);
  SignedIn(0);
  SignedIn(1);
  engine::DeviceScope scope(party.device(0));
  // The last number does not fit in 32 bits, so a narrower integer anywhere on the way would spoil
  // the text comparison below.
  ordered_json wallet = ordered_json::parse(
      R"({"PlayerName":"Ann","PlayerTickets":5,"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":253402300799}})");
  Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", wallet}, {"PlayerName", "Ann"}})).Result();
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), wallet.dump());

  auto items = Settle(Cloud(0).LoadAsync({"PlayerWalletV1", "PlayerName", "PlayerCoins"})).Result();
  EXPECT_EQ(items.size(), 2u);  // an absent key is left out
  EXPECT_EQ(items.at("PlayerWalletV1").AsObject()->dump(), wallet.dump());
  EXPECT_EQ(items.at("PlayerName").AsText(), "Ann");

  // One bad key refuses the whole save.
  auto bad = Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", ordered_json::object()}, {"bad key", 1}}));
  EXPECT_EQ(FailureOf<engine::ArgumentException>(bad), "A record key may hold only letters, digits, '_', '-' and '.'.");
  // The refused save also carried a valid, empty wallet under a good key. Had the records been
  // stored one by one, this would read {}.
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), wallet.dump());

  // Both phones use the same backend, so the empty answer comes from records being kept per player
  // and not from separate stores.
  engine::DeviceScope other(party.device(1));
  EXPECT_TRUE(Settle(Cloud(1).LoadAsync({"PlayerWalletV1", "PlayerName"})).Result().empty());
}

TEST_F(EmbeddedClientsTest, HooksFailHoldDelayAndLogCalls) {
  AddPhone("a", backend);
  SignedIn(0);
  engine::DeviceScope scope(party.device(0));
  auto& hooks = clients[0]->cloud.Hooks();
  const ordered_json record = {{"PlayerTickets", 4}};

  // The count covers the next two saves; the third goes through with nothing to reset.
  hooks.FailNext("Save", 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(FailureOf<engine::IOException>(Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", record}}))),
              "Could not reach the cloud save service.");
  EXPECT_FALSE(clients[0]->cloud.StoredText("PlayerWalletV1"));
  Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", record}})).Result();
  // Failed calls are logged too: two failures and one success make 3.
  EXPECT_EQ(hooks.CountOf("Save"), 3u);
  EXPECT_EQ(hooks.BodiesOf("Save").back(), R"({"PlayerWalletV1":{"PlayerTickets":4}})");

  // An exception passed in takes the place of the usual IOException.
  hooks.FailNext("Load", 1, std::make_exception_ptr(engine::TimeoutException("slow")));
  EXPECT_EQ(FailureOf<engine::TimeoutException>(Settle(Cloud(0).LoadAsync({"PlayerWalletV1"}))), "slow");

  // A held save stays open, stores nothing until released, then answers.
  hooks.HoldNext("Save");
  auto held = Cloud(0).SaveAsync({{"PlayerWalletV1", {{"PlayerTickets", 3}}}});
  // Two seconds of the party's clock pass, enough to show that the save is held and not merely
  // answering on a later frame.
  party.StepSeconds(2);
  EXPECT_FALSE(held.IsCompleted());
  EXPECT_EQ(hooks.HeldCount(), 1u);
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), R"({"PlayerTickets":4})");
  EXPECT_EQ(hooks.ReleaseHeld(), 1u);
  EXPECT_TRUE(Settle(held).IsCompletedSuccessfully());
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), R"({"PlayerTickets":3})");

  // The delay runs on the party's clock: at 0.9 seconds the load is still open, at 1.1 it has
  // answered.
  hooks.SetDelay(1.0);
  auto late = Cloud(0).LoadAsync({"PlayerWalletV1"});
  party.StepSeconds(0.9);
  EXPECT_FALSE(late.IsCompleted());
  party.StepSeconds(0.2);
  EXPECT_TRUE(late.IsCompletedSuccessfully());
}

// A call whose answer is lost is carried out on the service; the device hears a failure or
// nothing, and the calls after it answer as usual.
TEST_F(EmbeddedClientsTest, ALostAnswerStillStoresTheSave) {
  AddPhone("a", backend);
  SignedIn(0);
  engine::DeviceScope scope(party.device(0));
  auto& hooks = clients[0]->cloud.Hooks();
  struct Case {
    const char* name;
    // Fail lets the device hear an error, Silence leaves its task open; the service stores the
    // save in both cases.
    ServiceHooks::LostAnswer lost;
    bool heardFailure;
  };
  const Case cases[] = {
      {"dropped connection", ServiceHooks::LostAnswer::Fail, true},
      {"restart before the answer", ServiceHooks::LostAnswer::Silence, false},
  };
  // Each case saves a number not stored before, 11 and then 12, so the stored text shows that this
  // very save was carried out.
  int tickets = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t lostBefore = hooks.LostCount();
    hooks.LoseAnswerNext("Save", 1, c.lost);
    ++tickets;
    auto save = Cloud(0).SaveAsync({{"PlayerWalletV1", {{"PlayerTickets", tickets}}}});
    // Steps a fixed second instead of settling, because the silent case never completes its task.
    party.StepSeconds(1);
    EXPECT_EQ(hooks.LostCount(), lostBefore + 1);
    EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), R"({"PlayerTickets":)" + std::to_string(tickets) + "}");
    EXPECT_EQ(save.IsCompleted(), c.heardFailure);
    if (c.heardFailure) {
      EXPECT_EQ(FailureOf<engine::IOException>(save), "Could not reach the cloud save service.");
    }
    // The next call answers again.
    EXPECT_TRUE(
        Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", {{"PlayerTickets", tickets}}}})).IsCompletedSuccessfully());
  }

  // A failing call changes nothing, even with a lost answer queued behind it; loads lose theirs too.
  hooks.FailNext("Save", 1);
  // The failure is used up first and leaves the lost answer waiting: the first save stores nothing
  // and 12 stays, the second stores 2 though its task faults as well.
  hooks.LoseAnswerNext("Save", 1);
  EXPECT_TRUE(Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", {{"PlayerTickets", 1}}}})).IsFaulted());
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), R"({"PlayerTickets":)" + std::to_string(tickets) + "}");
  EXPECT_TRUE(Settle(Cloud(0).SaveAsync({{"PlayerWalletV1", {{"PlayerTickets", 2}}}})).IsFaulted());
  EXPECT_EQ(clients[0]->cloud.StoredText("PlayerWalletV1"), R"({"PlayerTickets":2})");
  hooks.LoseAnswerNext("Load", 1);
  EXPECT_EQ(FailureOf<engine::IOException>(Settle(Cloud(0).LoadAsync({"PlayerWalletV1"}))),
            "Could not reach the cloud save service.");
}

// Seeds are set before anyone has signed in and belong to whoever signs in next. They are raw
// text, so even broken JSON can be planted.
TEST_F(EmbeddedClientsTest, SeedsLandForThePlayerWhoSignsInAndReadersRefuseWrongValues) {
  AddPhone("a", backend);
  auto& cloud = clients[0]->cloud;
  cloud.Seed("PlayerTickets", "-3");
  cloud.Seed("PlayerCoins", "40.5");
  cloud.Seed("PlayerName", "null");
  cloud.Seed("PlayerWalletV1", "{broken");
  SignedIn(0);
  engine::DeviceScope scope(party.device(0));
  auto items = Settle(Cloud(0).LoadAsync({"PlayerTickets", "PlayerCoins", "PlayerName", "PlayerWalletV1"})).Result();
  // Loading succeeds with all four, the broken one included; a bad value shows only when its own
  // reader is called, so it does not cost the caller the other records.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items.at("PlayerTickets").AsInt32(), -3);
  // A fraction is refused, not rounded, while a null name below reads as no text without throwing.
  EXPECT_THROW(items.at("PlayerCoins").AsInt32(), engine::InvalidDataException);
  EXPECT_EQ(items.at("PlayerName").AsText(), std::nullopt);
  EXPECT_THROW(items.at("PlayerWalletV1").AsObject(), engine::InvalidDataException);
}

TEST_F(EmbeddedClientsTest, NamesAndSessionsFailAsTheSessionServiceKind) {
  AddPhone("a", backend);
  engine::DeviceScope scope(party.device(0));
  // Without a sign-in the two services fail with different exception types: the cloud store with
  // InvalidOperationException, the sign-in service with SessionServiceException.
  EXPECT_EQ(FailureOf<engine::InvalidOperationException>(Settle(Cloud(0).LoadAsync({"PlayerWalletV1"}))),
            "The session is not valid. Sign in again.");
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(Settle(SignIn(0).UpdatePlayerNameAsync("Ann"))),
            "Sign in before setting the player name.");
  std::string id = SignedIn(0);
  EXPECT_EQ(Settle(SignIn(0).UpdatePlayerNameAsync("  Ann  ")).Result(), "Ann");
  EXPECT_EQ(SignIn(0).PlayerName(), "Ann");
  auto bad = Settle(SignIn(0).UpdatePlayerNameAsync("A\nB"));
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(bad), "Invalid player name.");
  // A refused name leaves the earlier one in place on the device.
  EXPECT_EQ(SignIn(0).PlayerName(), "Ann");

  // A session that ran out is renewed with the device credential: still the same player.
  backend->AdvanceClock(2 * 3600);
  // The backend's clock is now two hours ahead of the sign-in, yet the save goes through without
  // the test signing in again.
  Settle(Cloud(0).SaveAsync({{"k", 1}})).Result();
  EXPECT_EQ(SignIn(0).PlayerId(), id);

  // Signing out keeps the device credential, and so does a sign-in that fails: the next successful
  // one returns the same player.
  clients[0]->signIn.Hooks().FailNext("SignIn", 1);
  SignIn(0).SignOut();
  auto failed = Settle(SignIn(0).SignInAnonymouslyAsync());
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(failed), "Could not reach the sign-in service.");
  EXPECT_FALSE(SignIn(0).IsSignedIn());
  EXPECT_EQ(SignedIn(0), id);

  // Forgetting the device drops the credential along with the sign-in, so no way back to the old
  // player is left on this phone.
  clients[0]->signIn.ForgetDevice();
  EXPECT_FALSE(SignIn(0).PlayerId());
  EXPECT_NE(SignedIn(0), id);  // another player now
}

}  // namespace
