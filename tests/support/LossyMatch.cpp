/*
 * Plays one match over real sockets at real time and measures how well the takes, votes and likes
 * got through. The host link comes up first, directly or through the relay, because each client's
 * proxy needs the port to forward to; then the clients join, players spawn, and sounds and pauses
 * are set before the match starts. RunPaced drives the waits, and a per-frame check compares the
 * takes at each round's score. A failed setup step returns early with its reason in the result.
 */
#include "tests/support/LossyMatch.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "match/Pcm16Codec.h"
#include "platform/net/EnetTransport.h"
#include "platform/sessions/RelayTransport.h"
#include "server/relay/Relay.h"
#include "server/rooms/SqliteRoomStore.h"
#include "tests/support/GameParty.h"

namespace hummbox::testing {
namespace {

using Clock = std::chrono::steady_clock;
using match::ImitorGameState;
using match::ImitorVotingState;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Steps frames paced to real time until `done`, at most `maxSeconds`.
bool RunPaced(GameParty& p, const std::function<bool()>& done, double maxSeconds,
              const std::function<void()>& each = {}) {
  // Wake times count from this start and not from the previous frame, so sleep overruns do not add
  // up. With a step of 0.02, frame 50 is due one second after the start; if frames run late, the
  // following ones do not sleep until they have caught up.
  auto start = Clock::now();
  double step = p.config().frameStep;
  // The limit is a number of frames, so frames slower than the step make the wait last longer than
  // maxSeconds on the clock.
  for (int frame = 1; frame <= static_cast<int>(maxSeconds / step); ++frame) {
    p.StepFrame();
    // Runs before the done test, so the last frame is observed too.
    if (each) each();
    if (done()) return true;
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame * step)));
  }
  return false;
}

// A missing clip becomes an empty vector, which the take check treats as no take.
std::vector<std::uint8_t> Pcm(const audio::AudioClip* clip) {
  return clip ? match::Pcm16Codec::Encode(clip->data()) : std::vector<std::uint8_t>{};
}

// The rooms' relay in this process, with one open room for the party.
struct InProcessRelay {
  // The order of these members matters: rooms is built on store and relay on rooms, and
  // destruction runs in reverse, so each goes before what it uses.
  server::rooms::SqliteRoomStore store{":memory:"};
  server::rooms::RoomService rooms{store};
  server::relay::Relay relay{rooms, {}};
  std::thread thread;
  server::rooms::RoomGrant host;
  std::vector<server::rooms::RoomGrant> members;

  // memberCount leaves out the host. The thread starts only once the relay has started, and the
  // grant of device i ends up in members[i - 1].
  bool Start(std::size_t memberCount) {
    std::string error;
    if (!relay.Start(error)) return false;
    thread = std::thread([this] { relay.Run(); });
    sessions::RoomCreateOptions o;
    o.name = "Lossy";
    host = rooms.Create("p0", o);
    sessions::RoomChanges open;
    // The room is unlocked before the others join it by code.
    open.isLocked = false;
    rooms.Save("p0", host.room.id, open);
    for (std::size_t i = 1; i <= memberCount; ++i)
      members.push_back(rooms.JoinByCode("p" + std::to_string(i), host.room.code, {}));
    return true;
  }
  // The port is a parameter so that the host can link to the relay itself while each client links
  // to its own proxy.
  std::shared_ptr<net::Transport> Link(const server::rooms::RoomGrant& g, std::uint16_t port) {
    return std::make_shared<sessions::RelayTransport>(
        sessions::RelayLinkConfig{"127.0.0.1", port, g.room.id, g.relayToken, 10, 10});
  }
  ~InProcessRelay() {
    // Stop comes first so that Run can return and the join can end. A std::thread still joinable
    // at its destruction would terminate the program; after a failed Start there is no thread to
    // join.
    relay.Stop();
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

LossyMatchResult RunLossyMatch(const LossyMatchSetup& setup) {
  LossyMatchResult result;
  GameParty p(4);
  std::unique_ptr<InProcessRelay> relay;
  std::shared_ptr<net::Transport> hostLink;
  std::uint16_t target = 0;
  if (setup.viaRelay) {
    relay = std::make_unique<InProcessRelay>();
    if (!relay->Start(p.size() - 1)) return result.failure = "the relay did not start", result;
    target = relay->relay.port();
    hostLink = relay->Link(relay->host, target);
  } else {
    net::EnetConfig hostConfig;
    // Port 0 lets the system choose a free port. It is known only after binding, which is why
    // BoundPort is read after StartHost.
    hostConfig.port = 0;
    auto direct = std::make_shared<net::EnetTransport>(hostConfig);
    hostLink = direct;
    p.On(0, [&] {
      p.session(0).BeginHostedRoom(p.config().roomCode, true);
      if (!p.core(0).StartHost(hostLink)) result.failure = "the host did not start";
    });
    target = direct->BoundPort();
  }
  if (setup.viaRelay)
    p.On(0, [&] {
      p.session(0).BeginHostedRoom(p.config().roomCode, true);
      if (!p.core(0).StartHost(hostLink)) result.failure = "the host did not start";
    });
  if (!result.failure.empty()) return result;
  // The host's networked scene loads once its relay link is admitted.
  RunPaced(
      p,
      [&] {
        // A direct ENet link is no RelayTransport, so the cast gives null and the wait ends after
        // one frame.
        auto* link = dynamic_cast<sessions::RelayTransport*>(hostLink.get());
        return !link || link->Admitted();
      },
      10);
  p.On(0, [&] { p.core(0).Scenes()->LoadForAll("Game"); });

  std::vector<std::unique_ptr<ImpairingProxy>> proxies;
  for (std::size_t i = 1; i < p.size(); ++i) {
    Impairment path = setup.path;
    // Gives each proxy a seed of its own: a setup seed of 7 becomes 8, 9 and 10 for the three
    // clients.
    path.seed = setup.path.seed + static_cast<std::uint32_t>(i);
    proxies.push_back(std::make_unique<ImpairingProxy>(target, path));
    std::shared_ptr<net::Transport> link;
    if (setup.viaRelay) {
      link = relay->Link(relay->members[i - 1], proxies.back()->Port());
    } else {
      net::EnetConfig c;
      c.port = proxies.back()->Port();
      link = std::make_shared<net::EnetTransport>(c);
    }
    p.On(i, [&] {
      p.session(i).BeginHostedRoom(p.config().roomCode, false);
      if (!p.core(i).StartClient(link)) result.failure = "client " + std::to_string(i) + " did not start";
    });
  }
  if (!result.failure.empty()) return result;
  // Both sides have to agree: each client has its spawned controller, and the host counts as many
  // connected ids as there are devices, itself included.
  bool joined = RunPaced(
      p,
      [&] {
        for (std::size_t i = 1; i < p.size(); ++i)
          if (!p.core(i).IsConnected() || !p.controller(i) || !p.controller(i)->IsSpawned()) return false;
        return p.core(0).ConnectedIds().size() == p.size();
      },
      30);
  if (!joined) {
    for (std::size_t i = 1; i < p.size(); ++i)
      result.failure +=
          "client " + std::to_string(i) +
          (p.core(i).IsConnected() ? " connected; " : " not connected: " + p.core(i).LastDisconnectReason() + "; ");
    return result;
  }
  p.SpawnPlayers();
  // Each device must hold an initialized player for each connected id, 4 x 4 = 16 in all.
  if (!RunPaced(
          p,
          [&] {
            for (std::size_t i = 0; i < p.size(); ++i)
              for (net::ClientId id : p.core(0).ConnectedIds())
                if (!p.player(i, id) || !p.player(i, id)->IsInitialized()) return false;
            return true;
          },
          30))
    return result.failure = "the players did not spawn everywhere", result;

  // One sound per round, all of the same length: 2 rounds of 1 second give {1, 1}.
  p.UseReferenceSounds(std::vector<float>(static_cast<std::size_t>(setup.rounds), setup.soundSeconds));
  p.SetTotalRounds(setup.rounds);
  // The pauses a designer sets between the steps of a round: short, so the run is.
  for (std::size_t i = 0; i < p.size(); ++i) {
    p.controller(i)->roundStartDuration = 0.5f;
    p.controller(i)->roundScoreDuration = 1;
    p.voting(i)->recordingStartDelay = 0.2f;
    p.voting(i)->recordingEndDelay = 0.2f;
  }
  p.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::optional<bool>(true); };
  // When each device entered each vote window (the n-th on every device is the same one).
  std::vector<std::vector<Clock::time_point>> voteEntered(p.size());
  std::vector<engine::SubscriptionId> subscriptions;
  for (std::size_t i = 0; i < p.size(); ++i)
    subscriptions.push_back(p.voting(i)->StateChanged.Subscribe([&voteEntered, i](ImitorVotingState s) {
      if (s == ImitorVotingState::Voting) voteEntered[i].push_back(Clock::now());
    }));
  // By each round's score, every device holds every other device's take.
  bool wasScoring = false;
  // Acts only on the frame where the host enters RoundScore; wasScoring keeps the later frames of
  // the same score from counting the round again. Four owners with three other devices each make
  // 12 comparisons a round.
  auto check = [&] {
    bool scoring = p.controller(0)->CurrentState() == ImitorGameState::RoundScore;
    if (scoring && !wasScoring) {
      ++result.checkedRounds;
      for (std::size_t owner = 0; owner < p.size(); ++owner) {
        match::ImitorPlayer* mine = p.localPlayer(owner);
        auto expected =
            mine ? Pcm(p.voting(owner)->GetPlayerRecording(mine->PlayerIndex())) : std::vector<std::uint8_t>{};
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (i == owner) continue;
          ++result.comparedTakes;
          // The owner's own recording is the reference. If it is empty, each of the other devices
          // counts as a mismatch, and the short circuit also keeps a null `mine` from being
          // dereferenced.
          if (expected.empty() || Pcm(p.voting(i)->GetPlayerRecording(mine->PlayerIndex())) != expected)
            ++result.mismatchedTakes;
        }
      }
    }
    wasScoring = scoring;
  };
  result.started = true;
  auto start = Clock::now();
  p.StartMatch();
  // The time allowed grows with the rounds: 2 rounds get 40 x 2 + 60 = 140 seconds.
  result.finished = RunPaced(
      p, [&] { return p.controller(0)->CurrentState() == ImitorGameState::FinalScore; }, 40.0 * setup.rounds + 60,
      check);
  result.matchSeconds = Since(start);
  if (!result.finished) result.failure = "the match did not finish";
  result.noTakeWarnings = static_cast<int>(p.dev(0).log().Count("has no take this round."));
  for (std::int32_t player = 0; player < static_cast<std::int32_t>(p.size()); ++player)
    result.likesCounted += p.voting(0)->GetTotalLikes(player);
  // Each of the 4 performers can get 3 likes a round, so 2 rounds expect 2 x 4 x 3 = 24.
  result.likesExpected = setup.rounds * static_cast<int>(p.size() * (p.size() - 1));
  for (std::size_t i = 1; i < p.size(); ++i)
    for (std::size_t n = 0; n < voteEntered[0].size(); ++n) {
      // Windows are paired by their order of entry. If the host enters one at 10.0 s and a client
      // at 10.3 s, the lag is 0.3. A client that enters before the host gives a negative lag,
      // which the maximum ignores.
      double lag = n < voteEntered[i].size()
                       ? std::chrono::duration<double>(voteEntered[i][n] - voteEntered[0][n]).count()
                       : Since(voteEntered[0][n]);  // never entered: as late as now
      result.maxVoteLagSeconds = std::max(result.maxVoteLagSeconds, lag);
    }
  // The handlers refer to the local voteEntered, which is destroyed before the party is, so they
  // must be gone before this function returns.
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p.voting(i)) p.voting(i)->StateChanged.Unsubscribe(subscriptions[i]);
  return result;
}

}  // namespace hummbox::testing
