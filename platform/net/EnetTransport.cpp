#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "platform/engine/Exceptions.h"

namespace hummbox::net {
namespace {

std::once_flag enetInit;
bool enetReady = false;

bool EnsureEnet() {
  std::call_once(enetInit, [] { enetReady = enet_initialize() == 0; });
  return enetReady;
}

using Clock = std::chrono::steady_clock;

}  // namespace

void EnetConfig::Validate() const {
  if (maxClients == 0 || maxClients > 4095) throw engine::ArgumentOutOfRangeException("maxClients must be 1..4095.");
  if (timeoutSeconds <= 0 || connectTimeoutSeconds <= 0)
    throw engine::ArgumentOutOfRangeException("Time-outs must be positive.");
  if (maxPacketBytes < 1024) throw engine::ArgumentOutOfRangeException("maxPacketBytes must be at least 1024.");
}

// Everything that touches ENet lives here and runs on the I/O thread, except construction
// and destruction of the host (done while the thread is not running).
struct EnetTransport::Io {
  struct Command {
    enum class Kind { Send, Disconnect, Shutdown } kind;
    PeerHandle peer = 0;
    std::vector<std::uint8_t> data;
    bool drop = false;
  };

  const EnetConfig config;
  bool server = false;
  ENetHost* host = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};

  std::mutex mutex;  // guards commands and events
  std::deque<Command> commands;
  std::deque<TransportEvent> events;

  // I/O thread only.
  std::map<PeerHandle, ENetPeer*> peers;
  std::set<PeerHandle> closedByUs;  // their disconnect is not reported back
  PeerHandle nextHandle = 1;
  bool closing = false;
  Clock::time_point closeDeadline;

  explicit Io(EnetConfig c) : config(std::move(c)) {}

  ~Io() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (host) enet_host_destroy(host);
  }

  void Push(TransportEvent e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }

  static PeerHandle HandleOf(ENetPeer* p) { return static_cast<PeerHandle>(reinterpret_cast<std::uintptr_t>(p->data)); }

  void SetTimeouts(ENetPeer* p) {
    auto ms = static_cast<enet_uint32>(config.timeoutSeconds * 1000);
    enet_peer_timeout(p, 0, std::min<enet_uint32>(ms, 5000), ms);
  }

  void Start() {
    thread = std::thread([this] { Run(); });
  }

  void RunCommands() {
    std::deque<Command> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(commands);
    }
    for (auto& c : batch) {
      switch (c.kind) {
        case Command::Kind::Send: {
          auto it = peers.find(c.peer);
          if (it == peers.end()) break;
          ENetPacket* packet = enet_packet_create(c.data.data(), c.data.size(), ENET_PACKET_FLAG_RELIABLE);
          if (!packet || enet_peer_send(it->second, 0, packet) != 0) {
            if (packet) enet_packet_destroy(packet);
            // The link cannot take it: end it rather than lose a reliable message silently.
            closedByUs.insert(c.peer);
            enet_peer_reset(it->second);
            peers.erase(it);
            Push({TransportEvent::Kind::Disconnected, server ? c.peer : kServerPeer, {}, "Message limit exceeded."});
          }
          break;
        }
        case Command::Kind::Disconnect: {
          auto it = peers.find(c.peer);
          if (it == peers.end()) break;
          closedByUs.insert(c.peer);
          enet_peer_disconnect_later(it->second, 0);
          break;
        }
        case Command::Kind::Shutdown:
          closing = true;
          closeDeadline = Clock::now() + std::chrono::seconds(2);
          for (auto& [h, p] : peers) {
            closedByUs.insert(h);
            if (c.drop)
              enet_peer_disconnect(p, 0);
            else
              enet_peer_disconnect_later(p, 0);
          }
          break;
      }
    }
  }

  void HandleEvent(ENetEvent& ev) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (closing) {
          enet_peer_reset(ev.peer);
          return;
        }
        PeerHandle h = server ? nextHandle++ : kServerPeer;
        ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(h));
        peers[h] = ev.peer;
        SetTimeouts(ev.peer);
        Push({TransportEvent::Kind::Connected, h, {}, {}});
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        PeerHandle h = HandleOf(ev.peer);
        if (peers.count(h) && !closedByUs.count(h))
          Push({TransportEvent::Kind::Received, h, std::vector<std::uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength), {}});
        enet_packet_destroy(ev.packet);
        return;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        PeerHandle h = HandleOf(ev.peer);
        bool known = peers.erase(h) > 0;
        bool ours = closedByUs.erase(h) > 0;
        // A client whose connect attempt fails gets a disconnect for a peer it never had.
        if (!ours && (known || !server)) Push({TransportEvent::Kind::Disconnected, server ? h : kServerPeer, {}, {}});
        return;
      }
      default:
        return;
    }
  }

  void Run() {
    ENetEvent ev;
    while (!stop) {
      RunCommands();
      // Drain what is ready, then wait briefly on the socket: servicing without pause is what
      // keeps acknowledgements and the send window moving.
      int got = enet_host_service(host, &ev, 1);
      while (got > 0) {
        HandleEvent(ev);
        got = enet_host_check_events(host, &ev);
      }
      if (got < 0) {
        Push({TransportEvent::Kind::Disconnected, kServerPeer, {}, "Network socket failed."});
        break;
      }
      if (closing && (peers.empty() || Clock::now() > closeDeadline)) {
        enet_host_flush(host);
        break;
      }
    }
    finished = true;
  }
};

EnetTransport::EnetTransport(EnetConfig config) : config_(std::move(config)) { config_.Validate(); }

EnetTransport::~EnetTransport() = default;

bool EnetTransport::StartServer() {
  if (io_ || !EnsureEnet()) return false;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (!config_.address.empty() && enet_address_set_host_ip(&address, config_.address.c_str()) != 0) return false;
  address.port = config_.port;
  ENetHost* host = enet_host_create(&address, config_.maxClients, 1, 0, 0);
  if (!host) return false;
  host->maximumPacketSize = config_.maxPacketBytes;
  host->maximumWaitingData = config_.maxQueuedBytes;
  ENetAddress bound{};
  if (enet_socket_get_address(host->socket, &bound) == 0) boundPort_ = bound.port;
  io_ = std::make_unique<Io>(config_);
  io_->server = true;
  io_->host = host;
  io_->Start();
  return true;
}

bool EnetTransport::StartClient() {
  if (io_ || !EnsureEnet()) return false;
  ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!host) return false;
  host->maximumPacketSize = config_.maxPacketBytes;
  host->maximumWaitingData = config_.maxQueuedBytes;
  ENetAddress address{};
  if (enet_address_set_host(&address, config_.address.c_str()) != 0) {
    enet_host_destroy(host);
    return false;
  }
  address.port = config_.port;
  ENetPeer* peer = enet_host_connect(host, &address, 1, 0);
  if (!peer) {
    enet_host_destroy(host);
    return false;
  }
  auto ms = static_cast<enet_uint32>(config_.connectTimeoutSeconds * 1000);
  enet_peer_timeout(peer, 0, std::min<enet_uint32>(ms, 5000), ms);
  io_ = std::make_unique<Io>(config_);
  io_->host = host;
  io_->Start();
  return true;
}

void EnetTransport::Send(PeerHandle peer, std::vector<std::uint8_t> packet) {
  if (!io_) return;
  std::lock_guard lock(io_->mutex);
  io_->commands.push_back({Io::Command::Kind::Send, peer, std::move(packet), false});
}

bool EnetTransport::Poll(TransportEvent& out) {
  if (!io_) return false;
  std::lock_guard lock(io_->mutex);
  if (io_->events.empty()) return false;
  out = std::move(io_->events.front());
  io_->events.pop_front();
  return true;
}

void EnetTransport::DisconnectPeer(PeerHandle peer) {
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

}  // namespace hummbox::net
