#include "tests/support/RelayLoad.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/sessions/RelayTransport.h"
#include "server/relay/Relay.h"
#include "server/rooms/SqliteRoomStore.h"

namespace hummbox::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = net::TransportEvent::Kind;
constexpr std::size_t kChunkBytes = 24000;
constexpr std::size_t kMembers = 3;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The four takes of a round (0 the host's, 1..3 the members'), the same in every room. A chunk
// is u8 owner, u16 index, then its part of the owner's take.
class Takes {
 public:
  explicit Takes(std::size_t bytes) : bytes_(bytes) {
    for (std::size_t owner = 0; owner <= kMembers; ++owner) {
      takes_[owner].resize(bytes);
      for (std::size_t at = 0; at < bytes; ++at)
        takes_[owner][at] = static_cast<std::uint8_t>(at * 131 + (at >> 9) + owner * 71);
    }
  }
  std::size_t Chunks() const { return (bytes_ + kChunkBytes - 1) / kChunkBytes; }

  std::vector<std::uint8_t> Chunk(std::uint8_t owner, std::size_t index) const {
    std::size_t from = index * kChunkBytes, to = std::min(bytes_, from + kChunkBytes);
    std::vector<std::uint8_t> out{owner, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
    out.insert(out.end(), takes_[owner].begin() + static_cast<std::ptrdiff_t>(from),
               takes_[owner].begin() + static_cast<std::ptrdiff_t>(to));
    return out;
  }

  bool Intact(const std::vector<std::uint8_t>& chunk) const {
    if (chunk.size() < 4 || chunk[0] > kMembers) return false;
    std::size_t from = (chunk[1] | (chunk[2] << 8)) * kChunkBytes, n = chunk.size() - 3;
    return from + n <= bytes_ && std::memcmp(chunk.data() + 3, takes_[chunk[0]].data() + from, n) == 0;
  }

 private:
  std::size_t bytes_;
  std::array<std::vector<std::uint8_t>, kMembers + 1> takes_;
};

struct Room {
  std::unique_ptr<sessions::RelayTransport> host;
  std::vector<std::unique_ptr<sessions::RelayTransport>> members;
  std::vector<net::PeerHandle> seats;                                     // as the host knows its members
  std::vector<std::size_t> held = std::vector<std::size_t>(kMembers, 0);  // take bytes each member holds
  bool started = false;
  double done = -1;
};

}  // namespace

RelayLoadResult RunRelayLoad(const RelayLoadSetup& setup) {
  RelayLoadResult result;
  server::rooms::SqliteRoomStore store{":memory:"};
  server::rooms::RoomService rooms{store};
  server::relay::RelayConfig config;
  config.maxConnections = std::max<std::size_t>(16, setup.rooms * 4 + 8);
  server::relay::Relay relay(rooms, config);
  std::string error;
  if (!relay.Start(error)) return result;
  std::thread serving([&] { relay.Run(); });
  std::vector<std::unique_ptr<ImpairingProxy>> slowPaths;
  int slowReaders = 0;
  auto link = [&](const server::rooms::RoomGrant& g, std::uint16_t port) {
    return std::make_unique<sessions::RelayTransport>(
        sessions::RelayLinkConfig{"127.0.0.1", port, g.room.id, g.relayToken, 10, 10});
  };

  std::vector<Room> all(setup.rooms);
  for (std::size_t r = 0; r < setup.rooms; ++r) {
    std::string hostPlayer = "h" + std::to_string(r);
    sessions::RoomCreateOptions o;
    o.name = "Load " + std::to_string(r);
    auto grant = rooms.Create(hostPlayer, o);
    sessions::RoomChanges open;
    open.isLocked = false;
    rooms.Save(hostPlayer, grant.room.id, open);
    all[r].host = link(grant, relay.port());
    all[r].host->StartServer();
    for (std::size_t m = 0; m < kMembers; ++m) {
      auto member = rooms.JoinByCode(hostPlayer + "m" + std::to_string(m), grant.room.code, {});
      std::uint16_t port = relay.port();
      if (setup.slowReader && m == 0 && r + 1 < setup.rooms) {
        Impairment path = *setup.slowReader;
        path.seed += static_cast<std::uint32_t>(r);
        slowPaths.push_back(std::make_unique<ImpairingProxy>(relay.port(), path));
        port = slowPaths.back()->Port();
        ++slowReaders;
      }
      all[r].members.push_back(link(member, port));
    }
  }
  // Members connect once their host is in (before that the relay holds them, within its hello deadline).
  auto seatedBy = Clock::now() + std::chrono::seconds(20);
  bool membersStarted = false;
  while (Clock::now() < seatedBy) {
    bool ready = true;
    for (auto& room : all) {
      net::TransportEvent ev;
      while (room.host->Poll(ev))
        if (ev.kind == Kind::Connected) room.seats.push_back(ev.peer);
      ready = ready && room.host->Admitted() && room.seats.size() == kMembers;
      if (membersStarted)
        for (auto& m : room.members) {
          while (m->Poll(ev)) {  // nothing but its Connected comes before the host's word
          }
          ready = ready && m->Admitted();
        }
    }
    if (!membersStarted && std::all_of(all.begin(), all.end(), [](Room& r) { return r.host->Admitted(); })) {
      membersStarted = true;
      for (auto& room : all)
        for (auto& m : room.members) m->StartClient();
    }
    if (ready && membersStarted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& room : all)
    if (room.seats.size() != kMembers) {
      relay.Stop();
      serving.join();
      return result;
    }
  result.started = true;

  // Every room starts at once: the host's word to each member, then its own take to all. The word
  // goes on the bulk lane too: the relay sends to all only members the host addressed before,
  // and it cannot tell what came before across lanes. The rooms are shared out among a few
  // threads, so that the players' side keeps up with the relay's.
  const Takes takes(setup.takeBytes);
  const std::size_t chunks = takes.Chunks(), whole = (kMembers + 1) * setup.takeBytes;
  std::atomic<int> corrupt{0}, lost{0}, slowLeft{slowReaders};
  std::atomic<double> slowDone{-1};
  auto start = Clock::now();
  auto play = [&](std::size_t first, std::size_t step) {
    std::size_t roomsLeft = 0;
    for (std::size_t r = first; r < all.size(); r += step, ++roomsLeft) {
      for (net::PeerHandle seat : all[r].seats) all[r].host->SendBulk(seat, {'g', 'o'});
      for (std::size_t k = 0; k < chunks; ++k) all[r].host->SendBulkToAll(takes.Chunk(0, k));
    }
    while (roomsLeft > 0 && Since(start) < setup.limitSeconds) {
      bool idle = true;
      for (std::size_t r = first; r < all.size(); r += step) {
        Room& room = all[r];
        net::TransportEvent ev;
        for (int n = 0; n < 256 && room.host->Poll(ev); ++n) {
          idle = false;
          if (ev.kind == Kind::Disconnected) ++lost;
          if (ev.kind == Kind::Received) room.host->SendBulkToAll(std::move(ev.data));
        }
        for (std::size_t m = 0; m < kMembers; ++m)
          for (int n = 0; n < 256 && room.members[m]->Poll(ev); ++n) {
            idle = false;
            if (ev.kind == Kind::Disconnected) ++lost;
            if (ev.kind != Kind::Received) continue;
            if (ev.data.size() == 2) {  // the host's word: this member's take goes up
              for (std::size_t k = 0; k < chunks; ++k)
                room.members[m]->SendBulk(net::kServerPeer, takes.Chunk(static_cast<std::uint8_t>(m + 1), k));
              continue;
            }
            if (!takes.Intact(ev.data)) ++corrupt;
            room.held[m] += ev.data.size() - 3;
            if (m == 0 && setup.slowReader && r + 1 < setup.rooms && room.held[m] == whole && --slowLeft == 0)
              slowDone = Since(start);
          }
        if (room.done < 0 &&
            std::all_of(room.held.begin(), room.held.end(), [&](std::size_t b) { return b >= whole; })) {
          room.done = Since(start);
          --roomsLeft;
        }
      }
      if (idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 1, setup.rooms);
  std::vector<std::thread> players;
  for (std::size_t t = 0; t < threads; ++t) players.emplace_back(play, t, threads);
  for (auto& t : players) t.join();
  result.corruptChunks = corrupt;
  result.linksLost = lost;
  result.slowReaderSeconds = slowDone;
  for (auto& room : all) result.roundSeconds.push_back(room.done);
  for (auto& room : all) {
    room.host->BeginShutdown(true);
    for (auto& m : room.members) m->BeginShutdown(true);
  }
  relay.Stop();
  serving.join();
  return result;
}

}  // namespace hummbox::testing
