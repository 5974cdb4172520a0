#include "tests/support/RelayLoad.h"

#include <algorithm>
#include <chrono>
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

// Chunk: u8 owner (0 host, 1..3 members), u16 index, then the owner's bytes.
std::uint8_t ByteOf(std::uint8_t owner, std::size_t at) {
  return static_cast<std::uint8_t>(at * 131 + (at >> 9) + owner * 71);
}

std::vector<std::uint8_t> Chunk(std::uint8_t owner, std::size_t index, std::size_t takeBytes) {
  std::size_t from = index * kChunkBytes, to = std::min(takeBytes, from + kChunkBytes);
  std::vector<std::uint8_t> out{owner, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  for (std::size_t at = from; at < to; ++at) out.push_back(ByteOf(owner, at));
  return out;
}

bool Intact(const std::vector<std::uint8_t>& chunk) {
  if (chunk.size() < 4 || chunk[0] > kMembers) return false;
  std::size_t from = (chunk[1] | (chunk[2] << 8)) * kChunkBytes;
  for (std::size_t i = 3; i < chunk.size(); ++i)
    if (chunk[i] != ByteOf(chunk[0], from + i - 3)) return false;
  return true;
}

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
  int slowLeft = 0;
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
        ++slowLeft;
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
  // and it cannot tell what came before across lanes.
  std::size_t chunks = (setup.takeBytes + kChunkBytes - 1) / kChunkBytes;
  auto start = Clock::now();
  for (auto& room : all) {
    for (net::PeerHandle seat : room.seats) room.host->SendBulk(seat, {'g', 'o'});
    for (std::size_t k = 0; k < chunks; ++k) room.host->SendBulkToAll(Chunk(0, k, setup.takeBytes));
  }
  std::size_t whole = (kMembers + 1) * setup.takeBytes;
  std::size_t roomsLeft = setup.rooms;
  while (roomsLeft > 0 && Since(start) < setup.limitSeconds) {
    bool idle = true;
    for (std::size_t r = 0; r < all.size(); ++r) {
      Room& room = all[r];
      net::TransportEvent ev;
      for (int n = 0; n < 256 && room.host->Poll(ev); ++n) {
        idle = false;
        if (ev.kind == Kind::Disconnected) ++result.linksLost;
        if (ev.kind == Kind::Received) room.host->SendBulkToAll(std::move(ev.data));
      }
      for (std::size_t m = 0; m < kMembers; ++m)
        for (int n = 0; n < 256 && room.members[m]->Poll(ev); ++n) {
          idle = false;
          if (ev.kind == Kind::Disconnected) ++result.linksLost;
          if (ev.kind != Kind::Received) continue;
          if (ev.data.size() == 2) {  // the host's word: this member's take goes up
            for (std::size_t k = 0; k < chunks; ++k)
              room.members[m]->SendBulk(net::kServerPeer, Chunk(static_cast<std::uint8_t>(m + 1), k, setup.takeBytes));
            continue;
          }
          if (!Intact(ev.data)) ++result.corruptChunks;
          room.held[m] += ev.data.size() - 3;
          if (m == 0 && setup.slowReader && r + 1 < setup.rooms && room.held[m] == whole && --slowLeft == 0)
            result.slowReaderSeconds = Since(start);
        }
      if (room.done < 0 && std::all_of(room.held.begin(), room.held.end(), [&](std::size_t b) { return b >= whole; })) {
        room.done = Since(start);
        --roomsLeft;
      }
    }
    if (idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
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
