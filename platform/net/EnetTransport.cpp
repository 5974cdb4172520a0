#include "platform/net/EnetTransport.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine/Exceptions.h"
#include "platform/net/NetTypes.h"
#include "platform/net/SealedSocket.h"

namespace hummbox::net {
namespace {

std::once_flag enetInit;
bool enetReady = false;

bool EnsureEnet() {
  std::call_once(enetInit, [] { enetReady = enet_initialize() == 0; });
  return enetReady;
}

using Clock = std::chrono::steady_clock;

// However often a datagram was lost, it is resent at least this often (ENet doubles the wait on
// each loss, which under steady loss gives up on a link that still works).
constexpr enet_uint32 kMaxResendMs = 1000;

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Bytes a connection has handed to ENet and ENet has not yet freed (acknowledged or dropped).
// Shared with each packet, which may outlive its connection.
struct SendCounter {
  std::size_t bytes = 0;
};

struct PacketTag {
  std::shared_ptr<SendCounter> counter;
  std::shared_ptr<std::size_t> total;
  std::size_t bytes;
};

void PacketFreed(ENetPacket* packet) {
  auto* tag = static_cast<PacketTag*>(packet->userData);
  if (!tag) return;
  tag->counter->bytes -= tag->bytes;
  *tag->total -= tag->bytes;
  delete tag;
  packet->userData = nullptr;
}

ENetAddress LoopbackAny() {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  return a;
}

}  // namespace

bool EnetConfig::Validate(std::string& error) const {
  if (maxClients == 0 || maxClients > 4095) return error = "maxClients must be 1..4095.", false;
  if (timeoutSeconds <= 0 || connectTimeoutSeconds <= 0 || helloSeconds <= 0)
    return error = "Time-outs must be positive.", false;
  if (maxPacketBytes < 1024) return error = "maxPacketBytes must be at least 1024.", false;
  if (maxQueuedBytes < maxPacketBytes || maxTotalQueuedBytes < maxQueuedBytes)
    return error = "Queue caps must hold a packet, and the total a connection's cap.", false;
  return true;
}

// Everything that touches ENet lives here and runs on the I/O thread, except construction
// and destruction of the host (done while the thread is not running).
class EnetTransport::Io {
 public:
  struct Command {
    enum class Kind { Send, Disconnect, Shutdown } kind;
    PeerHandle peer = 0;
    std::vector<std::uint8_t> data;
    bool drop = false;
  };

  explicit Io(EnetConfig c) : config(std::move(c)) {}

  ~Io() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (host) enet_host_destroy(host);  // frees queued packets, so before the counters go
  }

  const EnetConfig config;
  bool server = false;
  ENetHost* host = nullptr;
  std::unique_ptr<SealedSocket> sealed;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};

  mutable std::mutex mutex;  // guards commands, events and the received byte counts
  std::deque<Command> commands;
  std::deque<TransportEvent> events;
  std::map<PeerHandle, std::size_t> receivedBytes;
  std::size_t receivedTotal = 0;
  std::atomic<std::size_t> sendingTotalSeen{0};
  std::atomic<std::uint64_t> droppedSeen{0};

  void Start() {
    thread = std::thread([this] { Run(); });
  }

  // The game thread took `e`.
  void Taken(const TransportEvent& e) {
    if (e.kind != TransportEvent::Kind::Received) return;
    auto it = receivedBytes.find(e.peer);
    if (it != receivedBytes.end()) it->second -= e.data.size();
    receivedTotal -= e.data.size();
  }

 private:
  struct Peer {
    ENetPeer* enet = nullptr;
    std::shared_ptr<SendCounter> sending = std::make_shared<SendCounter>();
  };

  std::map<PeerHandle, Peer> peers;
  std::set<PeerHandle> closedByUs;                  // their disconnect is not reported back
  std::map<ENetPeer*, Clock::time_point> halfOpen;  // host: connects not yet through ENet's handshake
  std::shared_ptr<std::size_t> sendingTotal = std::make_shared<std::size_t>(0);
  PeerHandle nextHandle = 1;
  bool closing = false;
  Clock::time_point closeDeadline;

  PeerHandle Reported(PeerHandle h) const { return server ? h : kServerPeer; }

  void Push(TransportEvent e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }

  static PeerHandle HandleOf(ENetPeer* p) { return static_cast<PeerHandle>(reinterpret_cast<std::uintptr_t>(p->data)); }

  void SetTimeouts(ENetPeer* p, double seconds) {
    auto ms = static_cast<enet_uint32>(seconds * 1000);
    enet_peer_timeout(p, 0, ms, ms);
  }

  // What is still queued of a gone connection is counted in the total until it is polled.
  void ForgetReceived(PeerHandle h) {
    std::lock_guard lock(mutex);
    receivedBytes.erase(h);
  }

  void Forget(ENetPeer* p) {
    if (sealed) sealed->CloseLane(p->address);
  }

  // Ends a connection at once and tells the game why.
  void Drop(PeerHandle h, std::string_view why) {
    auto it = peers.find(h);
    if (it == peers.end()) return;
    Forget(it->second.enet);
    enet_peer_reset(it->second.enet);
    peers.erase(it);
    ForgetReceived(h);
    Push({TransportEvent::Kind::Disconnected, Reported(h), {}, std::string(why)});
  }

  void RunSend(Command& c) {
    auto it = peers.find(c.peer);
    if (it == peers.end()) return;
    SendCounter& counter = *it->second.sending;
    // The link cannot take more: end it rather than hold without bound or lose a reliable message.
    if (c.data.size() > config.maxPacketBytes || counter.bytes + c.data.size() > config.maxQueuedBytes ||
        (server && *sendingTotal + c.data.size() > config.maxTotalQueuedBytes))
      return Drop(c.peer, ToString(Reason::MessageLimit));
    ENetPacket* packet = enet_packet_create(c.data.data(), c.data.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return Drop(c.peer, ToString(Reason::MessageLimit));
    packet->userData = new PacketTag{it->second.sending, sendingTotal, c.data.size()};
    packet->freeCallback = PacketFreed;
    counter.bytes += c.data.size();
    *sendingTotal += c.data.size();
    if (enet_peer_send(it->second.enet, 0, packet) != 0) {
      enet_packet_destroy(packet);
      Drop(c.peer, ToString(Reason::MessageLimit));
    }
  }

  void RunCommands() {
    std::deque<Command> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(commands);
    }
    for (auto& c : batch) {
      switch (c.kind) {
        case Command::Kind::Send:
          RunSend(c);
          break;
        case Command::Kind::Disconnect: {
          auto it = peers.find(c.peer);
          if (it == peers.end()) break;
          closedByUs.insert(c.peer);
          enet_peer_disconnect_later(it->second.enet, 0);
          break;
        }
        case Command::Kind::Shutdown:
          closing = true;
          closeDeadline = Clock::now() + std::chrono::seconds(2);
          for (auto& [h, p] : peers) {
            closedByUs.insert(h);
            if (c.drop)
              enet_peer_disconnect(p.enet, 0);
            else
              enet_peer_disconnect_later(p.enet, 0);
          }
          break;
      }
    }
  }

  void OnConnect(ENetEvent& ev) {
    halfOpen.erase(ev.peer);
    if (closing) {
      Forget(ev.peer);
      enet_peer_reset(ev.peer);
      return;
    }
    PeerHandle h = server ? nextHandle++ : kServerPeer;
    ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(h));
    peers[h].enet = ev.peer;
    SetTimeouts(ev.peer, config.timeoutSeconds);
    {
      std::lock_guard lock(mutex);
      receivedBytes[h] = 0;
    }
    Push({TransportEvent::Kind::Connected, h, {}, {}});
  }

  void OnReceive(ENetEvent& ev) {
    PeerHandle h = HandleOf(ev.peer);
    std::size_t n = ev.packet->dataLength;
    bool over = false;
    if (peers.count(h) && !closedByUs.count(h)) {
      std::lock_guard lock(mutex);
      std::size_t& mine = receivedBytes[h];
      over = n > config.maxPacketBytes || mine + n > config.maxQueuedBytes ||
             (server && receivedTotal + n > config.maxTotalQueuedBytes);
      if (!over) {
        mine += n;
        receivedTotal += n;
        events.push_back(
            {TransportEvent::Kind::Received, h, std::vector<std::uint8_t>(ev.packet->data, ev.packet->data + n), {}});
      }
    }
    enet_packet_destroy(ev.packet);
    // The game does not keep up with what this peer sends.
    if (over) Drop(h, ToString(Reason::MessageLimit));
  }

  void OnDisconnect(ENetEvent& ev) {
    halfOpen.erase(ev.peer);
    Forget(ev.peer);
    PeerHandle h = HandleOf(ev.peer);
    bool known = peers.erase(h) > 0;
    if (known) ForgetReceived(h);
    bool ours = closedByUs.erase(h) > 0;
    // A client whose connect attempt fails gets a disconnect for a peer it never had.
    if (!ours && (known || !server)) Push({TransportEvent::Kind::Disconnected, Reported(h), {}, {}});
  }

  void HandleEvent(ENetEvent& ev) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        return OnConnect(ev);
      case ENET_EVENT_TYPE_RECEIVE:
        return OnReceive(ev);
      case ENET_EVENT_TYPE_DISCONNECT:
        return OnDisconnect(ev);
      default:
        return;
    }
  }

  // Host: connects that have not finished ENet's handshake in time are reset, so that silent
  // connects cannot hold the slots.
  void ReapHalfOpen() {
    if (!server) return;
    auto now = Clock::now();
    for (ENetPeer* p = host->peers; p < host->peers + host->peerCount; ++p) {
      bool handshaking = p->state >= ENET_PEER_STATE_CONNECTING && p->state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
      if (!handshaking) continue;
      auto [it, fresh] = halfOpen.try_emplace(p, now);
      if (!fresh && now - it->second > Seconds(config.helloSeconds)) {
        // Its lane stays (until idle), so a real client whose handshake was lost can retry.
        halfOpen.erase(it);
        enet_peer_reset(p);
      }
    }
  }

  // ENet sets a command's next resend when it sends it, so the cap goes on the commands waiting
  // to be resent as well as on those in flight, and on the peer's next check. Resent commands
  // wait at the front of the outgoing list, so the walk there stops at the first new one.
  void CapResends() {
    auto cap = [](ENetList& list, bool resentOnly) {
      for (ENetListIterator i = enet_list_begin(&list); i != enet_list_end(&list); i = enet_list_next(i)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
        if (resentOnly && command->sendAttempts == 0) return;
        if (command->roundTripTimeout > kMaxResendMs) command->roundTripTimeout = kMaxResendMs;
      }
    };
    for (ENetPeer* p = host->peers; p < host->peers + host->peerCount; ++p) {
      if (p->state == ENET_PEER_STATE_DISCONNECTED) continue;
      cap(p->sentReliableCommands, false);
      cap(p->outgoingCommands, true);
      if (!enet_list_empty(&p->sentReliableCommands) && ENET_TIME_GREATER(p->nextTimeout, host->serviceTime) &&
          ENET_TIME_DIFFERENCE(p->nextTimeout, host->serviceTime) > kMaxResendMs)
        p->nextTimeout = host->serviceTime + kMaxResendMs;
    }
  }

  void Run() {
    ENetEvent ev;
    while (!stop) {
      RunCommands();
      // Drain what is ready, then wait briefly on the sockets: servicing without pause is what
      // keeps acknowledgements and the send window moving.
      int got = enet_host_service(host, &ev, sealed ? 0 : 1);
      while (got > 0) {
        HandleEvent(ev);
        got = enet_host_check_events(host, &ev);
      }
      if (got < 0) {
        Push({TransportEvent::Kind::Disconnected, kServerPeer, {}, "Network socket failed."});
        break;
      }
      ReapHalfOpen();
      CapResends();
      if (sealed) {
        sealed->Pump();
        droppedSeen = sealed->Dropped();
      }
      sendingTotalSeen = *sendingTotal;
      if (closing && (peers.empty() || Clock::now() > closeDeadline)) {
        enet_host_flush(host);
        if (sealed) sealed->Pump();
        break;
      }
      if (sealed) sealed->Wait(host->socket, 1);
    }
    finished = true;
  }
};

EnetTransport::EnetTransport(EnetConfig config) : config_(std::move(config)) {
  if (std::string error; !config_.Validate(error)) throw engine::ArgumentOutOfRangeException(error);
}

EnetTransport::~EnetTransport() = default;

bool EnetTransport::Start(bool server) {
  if (io_ || !EnsureEnet()) return false;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (server ? (!config_.address.empty() && enet_address_set_host_ip(&address, config_.address.c_str()) != 0)
             : enet_address_set_host(&address, config_.address.c_str()) != 0)
    return false;
  address.port = config_.port;

  auto io = std::make_unique<Io>(config_);
  io->server = server;
  // Sealed, ENet speaks only to the lanes on 127.0.0.1; the public socket is the seal's.
  ENetAddress enetBind = config_.sealed ? LoopbackAny() : address;
  ENetHost* host =
      enet_host_create(server || config_.sealed ? &enetBind : nullptr, server ? config_.maxClients : 1, 1, 0, 0);
  if (!host) return false;
  io->host = host;
  // ENet drops a datagram of a packet above its own cap without a word, and the sender resends
  // it until it times out; so ENet takes packets up to the queue cap, and the transport ends a
  // peer whose packet passes maxPacketBytes with the reason.
  host->maximumPacketSize = config_.maxQueuedBytes;
  host->maximumWaitingData = config_.maxQueuedBytes;
  ENetAddress inner{};
  enet_socket_get_address(host->socket, &inner);
  if (config_.sealed) {
    ENetAddress loopback = LoopbackAny();
    inner.host = loopback.host;
    io->sealed = std::make_unique<SealedSocket>(
        SealedSocketLimits{.maxLanes = config_.maxClients * 2,
                           .maxPending = std::max<std::size_t>(2, config_.maxClients / 2),
                           .pendingSeconds = config_.helloSeconds,
                           .idleSeconds = config_.timeoutSeconds});
  }
  if (server) {
    if (io->sealed) {
      if (!io->sealed->Listen(address, inner)) return false;
      boundPort_ = io->sealed->BoundPort();
    } else {
      boundPort_ = inner.port;
    }
  } else {
    ENetAddress target = address;
    if (io->sealed) {
      auto lane = io->sealed->Connect(address, inner);
      if (!lane) return false;
      target = *lane;
    }
    ENetPeer* peer = enet_host_connect(host, &target, 1, 0);
    if (!peer) return false;
    auto ms = static_cast<enet_uint32>(config_.connectTimeoutSeconds * 1000);
    enet_peer_timeout(peer, 0, ms, ms);
  }
  io_ = std::move(io);
  io_->Start();
  return true;
}

bool EnetTransport::StartServer() {
  return Start(true);
}
bool EnetTransport::StartClient() {
  return Start(false);
}

void EnetTransport::Send(PeerHandle peer, std::vector<std::uint8_t> packet) {
  if (!io_) return;
  std::lock_guard lock(io_->mutex);
  io_->commands.push_back({Io::Command::Kind::Send, peer, std::move(packet), false});
}

void EnetTransport::SendToAll(std::vector<std::uint8_t> packet) {
  for (PeerHandle peer : reported_) Send(peer, packet);
}

bool EnetTransport::Poll(TransportEvent& out) {
  if (!io_) return false;
  std::lock_guard lock(io_->mutex);
  if (io_->events.empty()) return false;
  out = std::move(io_->events.front());
  io_->events.pop_front();
  io_->Taken(out);
  if (out.kind == TransportEvent::Kind::Connected) reported_.insert(out.peer);
  if (out.kind == TransportEvent::Kind::Disconnected) reported_.erase(out.peer);
  return true;
}

void EnetTransport::DisconnectPeer(PeerHandle peer) {
  reported_.erase(peer);
  if (!io_) return;
  std::lock_guard lock(io_->mutex);
  io_->commands.push_back({Io::Command::Kind::Disconnect, peer, {}, false});
}

void EnetTransport::BeginShutdown(bool dropQueued) {
  if (!io_) return;
  std::lock_guard lock(io_->mutex);
  io_->commands.push_back({Io::Command::Kind::Shutdown, 0, {}, dropQueued});
}

bool EnetTransport::ShutdownFinished() {
  if (!io_) return true;
  if (!io_->finished) return false;
  io_.reset();  // joins the thread and frees the host
  return true;
}

EnetQueueStats EnetTransport::QueueStats() const {
  if (!io_) return {};
  std::lock_guard lock(io_->mutex);
  return {io_->receivedTotal, io_->sendingTotalSeen.load(), io_->droppedSeen.load()};
}

}  // namespace hummbox::net
