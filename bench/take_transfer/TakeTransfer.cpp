// take_transfer: how long a round's takes need to reach every device, over the networking layer
// on ENet, against plain TCP sockets moving the same bytes in the same pattern.
//
// Four processes on 127.0.0.1, each running a 60 frames-per-second loop: a host and three
// clients, each with one take of the round (111 chunks of 24000 bytes, as the game cuts a
// 2,646,000-byte take). On the host's word every client sends its take to the host in one frame,
// and the host sends its own; the host hands every chunk to every device once (one upload to
// all). The time runs from the host's word until every device holds all four takes.
//
// Then one peer floods the host for a few seconds (a valid hello, then full frames of clock pings,
// connecting again whenever it is cut off) while the host runs its frames:
// "flood host_frame_ms_p99=<n>" is the 99th percentile of the host's frame time meanwhile.
//
// Then the same round through the rooms' relay of a real hummbox-server (a child on loopback with
// a data folder of its own): each device signs in over HTTP, the host creates and opens a room,
// the clients join it by code, and the room client starts every networking layer on its sealed
// link to the node's relay, as in the game. Printed with it: what the host's relay link carried.
//
// Then an honest player's join, quiet and while one address attacks the host's admission:
// "join ms=<n>" and "join_under_attack ms=<n>", the slowest of five (JoinUnderAttack).
// Then the relay's capacity: rooms of four on one relay in this process (RelayLoad), each moving
// a round of full takes at once, doubling the rooms while every round is done within 3 s and then
// narrowing the gap to the first count that was not: "relay_capacity rooms=<n>" is the most that were. And a 2-round match of the real game with
// takes of 6 s through 20% loss and 100 ms each way, direct (LossyMatch): "lossy_match
// missed_takes=<n> vote_lag_ms=<n>" counts the takes some device did not hold byte for byte at a
// round's score (and the host's "no take" warnings), and the latest a client entered a vote
// window after the host.
//
// Prints the times, each ENet round's "host_holds_all_seconds" (when the host held every take:
// the uploads' share of the time) with, through the relay, the frames and bytes the host's one
// link carried, the flood line, "take_transfer ratio_vs_tcp=<enet/tcp>",
// "relay_transfer ratio_vs_tcp=<relay/tcp>", then the capacity and lossy-match lines. Every wait
// is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/take_transfer/JoinUnderAttack.h"
#include "platform/engine/Device.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "platform/net/SealedSocket.h"
#include "platform/sessions/HttpRoomService.h"
#include "platform/sessions/InstallHttp.h"
#include "platform/sessions/RelayTransport.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/LossyMatch.h"
#include "tests/support/RelayLoad.h"

using namespace hummbox;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 3;
constexpr int kTakes = kClients + 1;  // the host has a take too
constexpr int kChunks = 111;
constexpr int kChunkBytes = 24000;
constexpr int kTakeBytes = 2646000;  // 110 full chunks and a last one of 6000 bytes
constexpr std::size_t ChunkSize(int k) {
  return static_cast<std::size_t>(std::min(kChunkBytes, kTakeBytes - k * kChunkBytes));
}
constexpr int kAllChunks = kTakes * kChunks;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kPhaseLimitSeconds = 60;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs `frame` at 60 per second until it returns false or the limit passes.
bool FrameLoop(const std::function<bool()>& frame, double limitSeconds = kPhaseLimitSeconds) {
  auto start = Clock::now();
  auto next = start;
  while (Since(start) < limitSeconds) {
    if (!frame()) return true;
    next += std::chrono::microseconds(static_cast<int>(kFrame * 1e6));
    std::this_thread::sleep_until(next);
  }
  return false;
}

// ENet through the networking layer ------------------------------------------------------------

class Transfer : public net::NetBehaviour {
 public:
  net::ServerRpc<std::int32_t, net::Bytes> UploadServerRpc{this, &Transfer::OnUpload, net::RpcOwnership::Anyone};
  net::ClientRpc<std::int32_t, std::int32_t, net::Bytes> RelayClientRpc{this, &Transfer::OnRelay};
  net::ClientRpc<> GoClientRpc{this, &Transfer::OnGo};
  net::ServerRpc<> DoneServerRpc{this, &Transfer::OnDone, net::RpcOwnership::Anyone};

  int held = 0;       // chunks of all takes this device holds
  int doneCount = 0;  // host: clients that hold everything
  bool go = false;
  std::vector<std::vector<std::uint8_t>> store = std::vector<std::vector<std::uint8_t>>(kAllChunks);

 private:
  void OnUpload(std::int32_t chunk, net::Bytes data, net::ClientId sender) {
    RelayClientRpc(static_cast<std::int32_t>(sender), chunk, std::move(data));
  }
  void OnRelay(std::int32_t owner, std::int32_t chunk, net::Bytes data) {
    std::size_t slot = static_cast<std::size_t>(owner * kChunks + chunk);
    if (slot < store.size() && store[slot].empty() && data) {
      store[slot] = std::move(*data);
      ++held;
    }
  }
  void OnGo() { go = true; }
  void OnDone(net::ClientId) { ++doneCount; }
};

// A device with the one-object scene and its manager.
net::NetCore& SetUp(engine::Device& device) {
  device.scenes().Register("Bench", [](engine::Device& d) {
    auto* g = d.CreateObject("Transfer");
    g->AddComponent<net::NetObject>();
    g->AddComponent<Transfer>();
  });
  return net::NetCore::Install(device);
}

// Starts the device's networking layer (as host or client); false when it cannot.
using Start = std::function<bool(engine::Device&, net::NetCore&)>;

Start Direct(std::uint16_t port, bool host) {
  return [port, host](engine::Device&, net::NetCore& core) {
    net::EnetConfig config;
    config.port = port;
    auto t = std::make_shared<net::EnetTransport>(config);
    return host ? core.StartHost(t) : core.StartClient(t);
  };
}

// The phase's name in the lines its host prints, and the host's relay link (relay phase only).
const char* phaseName = "take_transfer";
std::shared_ptr<sessions::RelayTransport> hostLink;

double RunEnetHost(const Start& start) {
  engine::DeviceConfig dc;
  dc.name = "host";
  dc.dataFolder = std::filesystem::temp_directory_path() / ("take_transfer-host-" + std::to_string(getpid()));
  engine::Device device(dc);
  engine::DeviceScope scope(device);
  net::NetCore& core = SetUp(device);
  int synced = 0;
  core.Scenes()->PeerSynced.Subscribe([&](net::ClientId) { ++synced; });
  if (!start(device, core)) return -1;
  core.Scenes()->LoadForAll("Bench");
  Clock::time_point t0;
  double result = -1, uploadsIn = -1;
  bool started = false;
  FrameLoop([&] {
    device.Step();
    auto* t = device.FindObjectOfType<Transfer>();
    if (!t) return true;
    if (!started && synced == kClients) {
      started = true;
      t0 = Clock::now();
      t->GoClientRpc();
      for (int k = 0; k < kChunks; ++k)
        t->RelayClientRpc(0, k, std::vector<std::uint8_t>(ChunkSize(k), std::uint8_t(k)));
    }
    if (started && t->held == kAllChunks && uploadsIn < 0) uploadsIn = Since(t0);
    if (started && t->held == kAllChunks && t->doneCount == kClients) {
      result = Since(t0);
      return false;
    }
    return true;
  });
  // When the host held every take (the uploads), and what its one link carried.
  std::printf("%s host_holds_all_seconds=%.3f", phaseName, uploadsIn);
  if (hostLink)
    std::printf(" host_link_frames=%llu host_link_bytes=%llu", static_cast<unsigned long long>(hostLink->framesSent()),
                static_cast<unsigned long long>(hostLink->bytesSent()));
  std::printf("\n");
  std::fflush(stdout);
  core.Shutdown();
  FrameLoop(
      [&] {
        device.Step();
        return core.IsShuttingDown();
      },
      5);
  std::error_code ec;
  std::filesystem::remove_all(dc.dataFolder, ec);
  return result;
}

void RunEnetClient(const Start& start, int me) {
  engine::DeviceConfig dc;
  dc.name = "client" + std::to_string(me);
  dc.dataFolder = std::filesystem::temp_directory_path() / ("take_transfer-" + dc.name + "-" + std::to_string(getpid()));
  engine::Device device(dc);
  engine::DeviceScope scope(device);
  net::NetCore& core = SetUp(device);
  if (!start(device, core)) return;
  bool sent = false, reported = false;
  FrameLoop(
      [&] {
        device.Step();
        if (!core.IsRunning()) return false;  // the host closed
        auto* t = device.FindObjectOfType<Transfer>();
        if (!t || !t->IsSpawned()) return true;
        if (t->go && !sent) {
          sent = true;
          for (int k = 0; k < kChunks; ++k)
            t->UploadServerRpc(k, std::vector<std::uint8_t>(ChunkSize(k), std::uint8_t(k)));
        }
        if (t->held == kAllChunks && !reported) {
          reported = true;
          t->DoneServerRpc();
        }
        return true;
      },
      kPhaseLimitSeconds + 10);
  FrameLoop(
      [&] {
        device.Step();
        return core.IsShuttingDown();
      },
      5);
  std::error_code ec;
  std::filesystem::remove_all(dc.dataFolder, ec);
}

// Plain TCP ------------------------------------------------------------------------------------
// Message: u32 length of what follows, u8 kind (0 go, 1 chunk, 2 done), then for a chunk
// u8 owner, u16 index and the bytes.

struct TcpLink {
  int fd = -1;
  std::vector<std::uint8_t> in, out;
  std::size_t outSent = 0;

  void Queue(std::uint8_t kind, std::uint8_t owner = 0, std::uint16_t index = 0, const std::uint8_t* data = nullptr,
             std::size_t n = 0) {
    std::uint32_t len = 1 + (kind == 1 ? 3 + static_cast<std::uint32_t>(n) : 0);
    std::uint8_t head[8] = {
        std::uint8_t(len),   std::uint8_t(len >> 8),  std::uint8_t(len >> 16), std::uint8_t(len >> 24), kind, owner,
        std::uint8_t(index), std::uint8_t(index >> 8)};
    out.insert(out.end(), head, head + (kind == 1 ? 8 : 5));
    if (n) out.insert(out.end(), data, data + n);
  }
  // Moves what the socket takes now; false when the link broke.
  bool Pump(const std::function<void(const std::uint8_t*, std::size_t)>& onMessage) {
    while (outSent < out.size()) {
      ssize_t w = ::send(fd, out.data() + outSent, out.size() - outSent, MSG_NOSIGNAL);
      if (w <= 0) break;
      outSent += static_cast<std::size_t>(w);
    }
    if (outSent == out.size()) out.clear(), outSent = 0;
    std::uint8_t buf[1 << 16];
    for (;;) {
      ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r == 0) return false;
      if (r < 0) break;
      in.insert(in.end(), buf, buf + r);
    }
    std::size_t pos = 0;
    while (in.size() - pos >= 4) {
      std::uint32_t len = in[pos] | (in[pos + 1] << 8) | (in[pos + 2] << 16) | (std::uint32_t(in[pos + 3]) << 24);
      if (in.size() - pos - 4 < len) break;
      onMessage(in.data() + pos + 4, len);
      pos += 4 + len;
    }
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
  }
};

void NonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

double RunTcpHost(int listener) {
  std::vector<TcpLink> links;
  auto acceptDeadline = Clock::now() + std::chrono::seconds(20);
  while (links.size() < kClients && Clock::now() < acceptDeadline) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    NonBlocking(fd);
    links.push_back({fd});
  }
  if (links.size() < kClients) return -1;
  int held = kChunks, done = 0;  // the host's own take
  std::vector<std::uint8_t> chunk(kChunkBytes);
  for (auto& l : links) l.Queue(0);
  for (int k = 0; k < kChunks; ++k) {
    std::fill(chunk.begin(), chunk.end(), std::uint8_t(k));
    for (auto& l : links) l.Queue(1, 0, std::uint16_t(k), chunk.data(), ChunkSize(k));
  }
  auto t0 = Clock::now();
  double result = -1;
  FrameLoop([&] {
    for (auto& l : links)
      l.Pump([&](const std::uint8_t* m, std::size_t n) {
        if (m[0] == 2) ++done;
        if (m[0] != 1 || n < 4) return;
        ++held;
        for (auto& to : links) to.Queue(1, m[1], std::uint16_t(m[2] | (m[3] << 8)), m + 4, n - 4);
      });
    if (held == kAllChunks && done == kClients) {
      result = Since(t0);
      return false;
    }
    return true;
  });
  for (auto& l : links) ::close(l.fd);
  return result;
}

void RunTcpClient(std::uint16_t port, std::uint8_t me) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  bool connected = false;
  for (int tries = 0; tries < 400 && !connected; ++tries) {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!connected) return;
  NonBlocking(fd);
  TcpLink link{fd};
  int held = 0;
  bool reported = false;
  std::vector<std::uint8_t> chunk(kChunkBytes);
  FrameLoop(
      [&] {
        bool alive = link.Pump([&](const std::uint8_t* m, std::size_t) {
          if (m[0] == 0)
            for (int k = 0; k < kChunks; ++k) {
              std::fill(chunk.begin(), chunk.end(), std::uint8_t(k));
              link.Queue(1, me, std::uint16_t(k), chunk.data(), ChunkSize(k));
            }
          if (m[0] == 1) ++held;
        });
        if (held == kAllChunks && !reported) {
          reported = true;
          link.Queue(2);
        }
        return alive;
      },
      kPhaseLimitSeconds + 10);
  ::close(fd);
}

// Processes ------------------------------------------------------------------------------------

// Forks the three clients, runs the host here in a child too, and returns the host's time.
double RunPhase(const std::function<double()>& host, const std::function<void(int)>& client) {
  std::fflush(stdout);  // or every child prints it again
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  std::vector<pid_t> kids;
  pid_t hostPid = fork();
  if (hostPid == 0) {
    double t = host();
    ssize_t w = write(pipefd[1], &t, sizeof t);
    _exit(w == sizeof t ? 0 : 1);
  }
  kids.push_back(hostPid);
  for (int i = 0; i < kClients; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      client(i + 1);
      _exit(0);
    }
    kids.push_back(pid);
  }
  close(pipefd[1]);
  double t = -1;
  auto deadline = Clock::now() + std::chrono::duration<double>(kPhaseLimitSeconds + 30);
  for (pid_t pid : kids) {
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (read(pipefd[0], &t, sizeof t) != sizeof t) t = -1;
  close(pipefd[0]);
  return t;
}

std::uint16_t FreeUdpPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

// Flood ----------------------------------------------------------------------------------------

constexpr double kFloodSeconds = 3;
std::atomic<int> floodConnects{0};

// A client that speaks ENet and the seal but not NetCore's manners: hello, then frames of pings.
void Flood(std::uint16_t port, const std::atomic<bool>& stop) {
  net::ByteWriter hello, ping, frame;
  hello.WriteU16LE(0);
  hello.WriteU32LE(net::protocol::TemplateHash({}));
  net::protocol::AppendMessage(frame, net::protocol::Msg::Hello, hello.data());
  std::vector<std::uint8_t> helloFrame = frame.Take();
  ping.WriteF64(1);
  while (frame.size() + 11 < net::protocol::kMaxFrameBytes)
    net::protocol::AppendMessage(frame, net::protocol::Msg::Ping, ping.data());
  std::vector<std::uint8_t> pings = frame.Take();
  while (!stop) {
    ENetAddress local{}, remote{};
    enet_address_set_host_ip(&local, "127.0.0.1");
    enet_address_set_host_ip(&remote, "127.0.0.1");
    remote.port = port;
    ENetHost* host = enet_host_create(&local, 1, 1, 0, 0);
    if (!host) return;
    auto sealed = std::make_unique<net::SealedSocket>();
    ENetPeer* peer = sealed->Connect(host->socket, remote) ? enet_host_connect(host, &remote, 1, 0) : nullptr;
    bool connected = false, gone = !peer;
    auto until = Clock::now() + std::chrono::seconds(2);
    while (!stop && !gone && Clock::now() < until) {
      ENetEvent ev;
      while (enet_host_service(host, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
          connected = true;
          ++floodConnects;
          enet_peer_send(peer, 0, enet_packet_create(helloFrame.data(), helloFrame.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      }
      if (connected && !gone && peer->reliableDataInTransit < (1u << 20))
        enet_peer_send(peer, 0, enet_packet_create(pings.data(), pings.size(), ENET_PACKET_FLAG_RELIABLE));
      sealed->Pump();
    }
    sealed.reset();  // leaves the socket before it closes
    enet_host_destroy(host);
  }
}

// The host's frame times (ms) while one peer floods it.
std::vector<double> FloodedHostFrames() {
  engine::Device device;
  engine::DeviceScope scope(device);
  net::NetCore& core = SetUp(device);
  net::EnetConfig config;
  config.port = 0;
  auto transport = std::make_shared<net::EnetTransport>(config);
  std::vector<double> frames;
  if (!core.StartHost(transport)) return frames;
  core.Scenes()->LoadForAll("Bench");
  std::atomic<bool> stop{false};
  std::thread attacker([&] { Flood(transport->BoundPort(), stop); });
  auto start = Clock::now();
  FrameLoop(
      [&] {
        auto t = Clock::now();
        device.Step();
        frames.push_back(Since(t) * 1000);
        return Since(start) < kFloodSeconds;
      },
      kFloodSeconds + 5);
  stop = true;
  attacker.join();
  std::printf("flood host_frames=%zu attacker_connects=%d attacker_cut_off=%s\n", frames.size(), floodConnects.load(),
              device.log().ContainsPrefix("Disconnecting client") ? "yes" : "no");
  core.Shutdown(true);
  FrameLoop(
      [&] {
        device.Step();
        return core.IsShuttingDown();
      },
      5);
  return frames;
}

// The relay of a real hummbox-server ------------------------------------------------------------

// Steps the device until `task` ends (at most 20 s); whether it succeeded.
template <class T>
bool Settle(engine::Device& device, engine::Task<T>& task) {
  auto until = Clock::now() + std::chrono::seconds(20);
  while (!task.IsCompleted() && Clock::now() < until) {
    device.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (task.IsCompleted() && !task.IsCompletedSuccessfully())
    std::fprintf(stderr, "%s: %s\n", device.name().c_str(), task.ErrorMessage().c_str());
  return task.IsCompletedSuccessfully();
}

bool SignIn(engine::Device& device, int port, sessions::RelayConnector relay = {}) {
  auto& online = sessions::InstallHttpServices(
      device, {.baseUrl = "http://127.0.0.1:" + std::to_string(port), .timeoutSeconds = 10}, std::move(relay));
  auto init = online.SignIn().InitializeServicesAsync();
  if (!Settle(device, init)) return false;
  auto signIn = online.SignIn().SignInAnonymouslyAsync();
  return Settle(device, signIn);
}

// The host creates the room through the server and opens it; its code goes to each client.
Start RoomHost(int port, int codePipe) {
  return [port, codePipe](engine::Device& device, net::NetCore&) {
    auto keep = [](engine::Device& d, const sessions::RelayTicket& ticket) {
      auto link = sessions::HttpRoomService::NodeRelay()(d, ticket);
      hostLink = std::dynamic_pointer_cast<sessions::RelayTransport>(link);
      return link;
    };
    if (!SignIn(device, port, keep)) return false;
    sessions::RoomCreateOptions options;
    options.name = "Bench";
    options.maxPlayers = kTakes;
    auto create = sessions::OnlineServices::Current().Rooms().CreateAsync(options);
    if (!Settle(device, create)) return false;
    auto room = create.Result();
    room->HostControls().SetLocked(false);
    auto save = room->HostControls().SaveAsync();
    if (!Settle(device, save)) return false;
    std::string code = room->Code();
    for (int i = 0; i < kClients; ++i)
      if (write(codePipe, code.data(), code.size()) != static_cast<ssize_t>(code.size())) return false;
    return true;
  };
}

Start RoomMember(int port, int codePipe) {
  return [port, codePipe](engine::Device& device, net::NetCore&) {
    if (!SignIn(device, port)) return false;
    std::string code(sessions::kRoomCodeLength, ' ');
    pollfd ready{codePipe, POLLIN, 0};
    if (poll(&ready, 1, 30000) != 1 || read(codePipe, code.data(), code.size()) != static_cast<ssize_t>(code.size()))
      return false;
    auto join = sessions::OnlineServices::Current().Rooms().JoinByCodeAsync(code, {});
    return Settle(device, join);
  };
}

// The round through the server's relay; the server's log is printed when it fails.
double RunRelayPhase() {
  std::string folder = (std::filesystem::temp_directory_path() / "take_transfer-XXXXXX").string();
  if (!mkdtemp(folder.data())) return -1;
  double t = -1;
  {
    testing::ServerProcess server(HUMMBOX_SERVER_BINARY,
                                  {"--relay-port", "0", "--data", folder + "/data", "--no-request-log",
                                   "--signin-rate", "0", "--room-rate", "0"},
                                  folder + "/server.log");
    if (!server.Started()) {
      std::printf("relay_transfer failed: hummbox-server did not start\n%s", server.Log().c_str());
    } else {
      int codes[2];
      if (pipe(codes) == 0) {
        phaseName = "relay_transfer";
        t = RunPhase([&] { return RunEnetHost(RoomHost(server.port(), codes[1])); },
                     [&](int me) { RunEnetClient(RoomMember(server.port(), codes[0]), me); });
        close(codes[0]);
        close(codes[1]);
      }
      if (t <= 0) std::printf("%s", server.Log().c_str());
      server.Stop(10);  // one still running then is killed as `server` goes
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return t;
}

int main() {
  std::uint16_t udpPort = FreeUdpPort();
  double enet = RunPhase([&] { return RunEnetHost(Direct(udpPort, true)); },
                         [&](int me) { RunEnetClient(Direct(udpPort, false), me); });

  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(0);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 8) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  std::uint16_t tcpPort = ntohs(a.sin_port);
  double tcp = RunPhase([&] { return RunTcpHost(listener); }, [&](int me) { RunTcpClient(tcpPort, std::uint8_t(me)); });
  ::close(listener);

  std::printf("take_transfer bytes_per_take=%d takes=%d devices=%d frame_rate=60\n", kTakeBytes, kTakes,
              kClients + 1);
  std::printf("take_transfer enet_seconds=%.3f\n", enet);
  std::printf("take_transfer tcp_seconds=%.3f\n", tcp);
  if (enet <= 0 || tcp <= 0) {
    std::printf("take_transfer failed: a phase did not finish in time\n");
    return 1;
  }
  std::vector<double> frames = FloodedHostFrames();
  if (frames.empty()) {
    std::printf("flood failed: the host did not start\n");
    return 1;
  }
  std::sort(frames.begin(), frames.end());
  std::printf("flood host_frame_ms_p99=%.1f\n", frames[std::min(frames.size() - 1, frames.size() * 99 / 100)]);
  for (bool attacked : {false, true}) {
    std::vector<double> joins = bench::JoinMilliseconds(5, attacked);
    if (joins.empty()) {
      std::printf("join failed: the host did not start\n");
      return 1;
    }
    std::printf("%s ms=%.0f\n", attacked ? "join_under_attack" : "join", *std::max_element(joins.begin(), joins.end()));
  }
  std::printf("take_transfer ratio_vs_tcp=%.2f\n", enet / tcp);
  double relayed = RunRelayPhase();
  std::printf("relay_transfer relay_seconds=%.3f\n", relayed);
  if (relayed <= 0) {
    std::printf("relay_transfer failed: the phase did not finish in time\n");
    return 1;
  }
  std::printf("relay_transfer ratio_vs_tcp=%.2f\n", relayed / tcp);
  std::fflush(stdout);

  constexpr double kRoundLimitSeconds = 3;
  auto within = [&](std::size_t rooms) {
    auto load =
        testing::RunRelayLoad({.rooms = rooms, .takeBytes = kTakeBytes, .limitSeconds = 2 * kRoundLimitSeconds});
    double slowest = load.started ? *std::max_element(load.roundSeconds.begin(), load.roundSeconds.end()) : -1;
    bool allDone = load.started && std::count(load.roundSeconds.begin(), load.roundSeconds.end(), -1.0) == 0;
    std::printf("relay_capacity_trial rooms=%zu slowest_round_seconds=%.2f links_lost=%d corrupt_chunks=%d\n", rooms,
                allDone ? slowest : -1.0, load.linksLost, load.corruptChunks);
    std::fflush(stdout);
    return allDone && slowest <= kRoundLimitSeconds && !load.linksLost && !load.corruptChunks;
  };
  // Doubling while the rooms keep within the limit, then halving the gap to the first count that
  // did not, down to an eighth of what passed.
  std::size_t capacity = 0, failed = 0;
  for (std::size_t rooms = 1; rooms <= 128 && !failed; rooms *= 2) (within(rooms) ? capacity : failed) = rooms;
  while (capacity && failed && failed - capacity > std::max<std::size_t>(1, capacity / 8)) {
    std::size_t mid = (capacity + failed) / 2;
    (within(mid) ? capacity : failed) = mid;
  }
  std::printf("relay_capacity rooms=%zu\n", capacity);

  auto lossy = testing::RunLossyMatch({.path = {.loss = 0.2, .delaySeconds = 0.1}, .rounds = 2, .soundSeconds = 6});
  if (!lossy.finished) std::printf("lossy_match failed: %s\n", lossy.failure.c_str());
  std::printf("lossy_match missed_takes=%d vote_lag_ms=%.0f\n", lossy.mismatchedTakes + lossy.noTakeWarnings,
              lossy.maxVoteLagSeconds * 1000);
  return 0;
}
