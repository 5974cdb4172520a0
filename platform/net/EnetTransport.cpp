#include "platform/net/EnetTransport.h"

#include <enet/enet.h>
#include <enet/protocol.h>
#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <set>
#include <thread>
#include <utility>

#include "platform/engine/Exceptions.h"
#include "platform/net/LinkPacer.h"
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
// A game command is resent after its round trip and variance, but not sooner than this.
constexpr enet_uint32 kMinGameResendMs = 50;
// A bulk command waits at least this long before its resend, as TCP's least retransmit timeout:
// a round trip of a loopback link or a quiet moment is a millisecond or two, and once a busy
// relay's socket holds a few milliseconds of takes every acknowledgement comes later than that,
// so a third of its bytes went out twice (both ways) and its one thread spent that much more.
constexpr enet_uint32 kMinBulkResendMs = 200;
constexpr int kSocketBufferBytes = 4 << 20;
// While datagrams keep coming, how long the I/O thread lets the next ones gather.
constexpr auto kGatherWait = std::chrono::microseconds(500);
// The game's channel and the bulk channel (a peer with one carries both on the first).
constexpr std::size_t kChannels = 2;

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Bytes a connection has handed to ENet and ENet has not yet freed (acknowledged or dropped).
// Shared with each packet, which may outlive its connection.
// Read by QueueOf on the game's thread, changed on the I/O thread.
struct SendCounter {
  std::atomic<std::size_t> bytes{0};
};

// What of one link ENet holds (handed by its pacer, not yet freed) and has freed since the
// pacer last measured. I/O thread only.
struct LinkFlow {
  std::size_t inEnet = 0;
  std::size_t freed = 0;
};

struct PacketTag {
  std::shared_ptr<SendCounter> counter;
  std::shared_ptr<SendCounter> payer;  // the connection whose traffic this is, when not the sender's own
  std::shared_ptr<std::size_t> total;
  std::size_t bytes;
  std::shared_ptr<LinkFlow> flow;  // set once the pacer hands the packet to ENet
};

void PacketFreed(ENetPacket* packet) {
  auto* tag = static_cast<PacketTag*>(packet->userData);
  if (!tag) return;
  tag->counter->bytes -= tag->bytes;
  if (tag->payer) tag->payer->bytes -= tag->bytes;
  *tag->total -= tag->bytes;
  if (tag->flow) {
    tag->flow->inEnet -= tag->bytes;
    tag->flow->freed += tag->bytes;
  }
  delete tag;
  packet->userData = nullptr;
}

// A connection ended by this end carries its reason in ENet's disconnect data, so the other end
// can say why rather than guess. 0 (ENet's own) carries none.
constexpr enet_uint32 kReasonBase = 0x48420000;
constexpr int kReasonCount = static_cast<int>(Reason::NoHello) + 1;

enet_uint32 ReasonCode(Reason reason) {
  return kReasonBase + static_cast<enet_uint32>(reason);
}

std::string ReasonOf(enet_uint32 data) {
  if (data < kReasonBase || data >= kReasonBase + kReasonCount) return {};
  return std::string(ToString(static_cast<Reason>(data - kReasonBase)));
}

// What strangers may spend, by the size of the host: one address (and its network) holds half
// (three quarters) of the lanes that wait, so the rest is left for others; an address's hellos
// are metered at what a crowd behind one router needs, everyone's well above any honest burst.
AdmissionLimits AdmissionFor(std::size_t maxClients) {
  std::size_t pending = std::max<std::size_t>(2, maxClients / 2);
  double perAddress = std::max<double>(16, static_cast<double>(maxClients));
  return {.hellosPerAddress = perAddress,
          .hellos = 256.0 * static_cast<double>(maxClients),
          .lanesPerAddress = std::max<std::size_t>(1, pending / 2),
          .lanesPerPrefix = std::max<std::size_t>(1, pending * 3 / 4)};
}

}  // namespace

bool EnetConfig::Validate(std::string& error) const {
  if (maxClients == 0 || maxClients > 4095) return error = "maxClients must be 1..4095.", false;
  if (ioThreads == 0 || ioThreads > 64) return error = "ioThreads must be 1..64.", false;
  if (receiveBufferBytes < 64 * 1024 || receiveBufferBytes > 1024 * 1024 * 1024)
    return error = "receiveBufferBytes must be 64 KiB to 1 GiB.", false;
  if (timeoutSeconds <= 0 || connectTimeoutSeconds <= 0 || helloSeconds <= 0)
    return error = "Time-outs must be positive.", false;
  if (maxPacketBytes < 1024) return error = "maxPacketBytes must be at least 1024.", false;
  if (maxQueuedBytes < maxPacketBytes || maxTotalQueuedBytes < maxQueuedBytes)
    return error = "Queue caps must hold a packet, and the total a connection's cap.", false;
  return true;
}

// What the I/O threads of one transport share: the word that an event waits for Poll, and (host)
// the connections of all of them, held to maxClients together.
struct EnetTransport::IoShared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::uint64_t events = 0;  // events queued so far, by every I/O thread
  std::atomic<std::size_t> connections{0};

  void Arrived() {
    {
      std::lock_guard lock(mutex);
      ++events;
    }
    arrived.notify_all();
  }
};

// Everything that touches ENet lives here and runs on the I/O thread, except construction
// and destruction of the host (done while the thread is not running). A host may have several,
// each with a socket on the same port: connection handles are numbered so that each tells
// which I/O thread it is on (handle - 1 modulo their count).
class EnetTransport::Io {
 public:
  struct Command {
    enum class Kind { Send, Disconnect, Shutdown, Welcome, End } kind;
    PeerHandle peer = 0;
    std::vector<std::uint8_t> data;
    bool drop = false;
    PeerHandle payer = 0;  // Send: the connection charged with the packet (0: the receiver's link)
    Lane lane = Lane::Game;
    // Send: the payer is on another I/O thread; its counter, or none when it has gone.
    std::shared_ptr<SendCounter> payerElsewhere;
  };

  Io(EnetConfig c, std::shared_ptr<IoShared> s, PeerHandle first, PeerHandle step)
      : config(std::move(c)), shared(std::move(s)), nextHandle(first), handleStep(step) {}

  ~Io() {
    stop = true;
    if (thread.joinable()) thread.join();
    for (auto& [h, p] : peers) DestroyQueued(p);
    sealed.reset();                     // leaves the socket before it closes
    if (host) enet_host_destroy(host);  // frees queued packets, so before the counters go
  }

  const EnetConfig config;
  const std::shared_ptr<IoShared> shared;
  // A payer on another I/O thread passed its cap here: that thread is to end it.
  std::function<void(PeerHandle)> endElsewhere;
  bool server = false;
  ENetHost* host = nullptr;
  std::unique_ptr<SealedSocket> sealed;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};

  // What waits for one live connection: its received bytes not yet polled, and (shared with its
  // Peer, for QueueOf) its sending and charged counters.
  struct Waiting {
    std::size_t received = 0;
    std::shared_ptr<SendCounter> sending, charged;
  };

  mutable std::mutex mutex;  // guards commands, events and what waits per connection
  std::deque<Command> commands;
  std::deque<TransportEvent> events;
  std::map<PeerHandle, Waiting> waiting;
  std::size_t receivedTotal = 0;
  static thread_local Io* current;  // the Io whose I/O thread this is (for ENet's intercept)
  std::atomic<std::size_t> sendingTotalSeen{0};
  std::atomic<std::uint64_t> droppedSeen{0};

  void Start() {
    thread = std::thread([this] { Run(); });
  }

  // Runs on the I/O thread at its next round.
  void Queue(Command c) {
    std::lock_guard lock(mutex);
    commands.push_back(std::move(c));
  }

  // The counter that `peer`'s traffic on other links is charged to, or none when it has gone.
  std::shared_ptr<SendCounter> ChargeOf(PeerHandle peer) const {
    std::lock_guard lock(mutex);
    auto it = waiting.find(peer);
    return it == waiting.end() ? nullptr : it->second.charged;
  }

  // What waits for `peer` now (see EnetTransport::QueueOf).
  EnetPeerQueue QueueOf(PeerHandle peer) const {
    std::lock_guard lock(mutex);
    EnetPeerQueue q;
    if (auto it = waiting.find(peer); it != waiting.end())
      q = {it->second.received, it->second.sending->bytes, it->second.charged->bytes};
    return q;
  }

  // The game thread took `e`.
  void Taken(const TransportEvent& e) {
    if (e.kind != TransportEvent::Kind::Received) return;
    auto it = waiting.find(e.peer);
    if (it != waiting.end()) it->second.received -= e.data.size();
    receivedTotal -= e.data.size();
  }

 private:
  struct Peer {
    ENetPeer* enet = nullptr;
    std::shared_ptr<SendCounter> sending = std::make_shared<SendCounter>();  // on this link
    std::shared_ptr<SendCounter> charged = std::make_shared<SendCounter>();  // this peer's, on others' links
    LinkPacer pacer;
    std::shared_ptr<LinkFlow> flow = std::make_shared<LinkFlow>();
    bool endWhenSent = false;  // ended by this end once its queue has gone to ENet
  };

  std::map<PeerHandle, Peer> peers;
  std::set<PeerHandle> closedByUs;                  // their disconnect is not reported back
  std::map<ENetPeer*, Clock::time_point> halfOpen;  // host: connects not yet through ENet's handshake
  std::shared_ptr<std::size_t> sendingTotal = std::make_shared<std::size_t>(0);
  PeerHandle nextHandle;
  const PeerHandle handleStep;
  std::vector<PeerHandle> oversized;  // peers whose packet the intercept refused, to be ended
  bool closing = false;
  Clock::time_point closeDeadline;
  bool keysSeen = false;  // client: the seal's keys are agreed

  PeerHandle Reported(PeerHandle h) const { return server ? h : kServerPeer; }

  void Push(TransportEvent e) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(e));
    }
    shared->Arrived();
  }

  // A connection of this host has gone from the books (host: the shared count).
  void Gone() {
    if (server) --shared->connections;
  }

  static PeerHandle HandleOf(ENetPeer* p) { return static_cast<PeerHandle>(reinterpret_cast<std::uintptr_t>(p->data)); }

  void SetTimeouts(ENetPeer* p, double seconds) {
    auto ms = static_cast<enet_uint32>(seconds * 1000);
    enet_peer_timeout(p, 0, ms, ms);
  }

  // What is still queued of a gone connection is counted in the total until it is polled.
  void ForgetWaiting(PeerHandle h) {
    std::lock_guard lock(mutex);
    waiting.erase(h);
  }

  void Forget(ENetPeer* p) {
    if (sealed) sealed->CloseLane(p->address);
  }

  // Ends a connection at once, tells the game why, and tells the other end too: what was queued
  // for it is dropped, and ENet's disconnect carries the reason. Its lane stays until ENet is
  // through (or times out), so that word gets out.
  void Drop(PeerHandle h, Reason why) {
    auto it = peers.find(h);
    if (it == peers.end()) return;
    closedByUs.insert(h);
    enet_peer_disconnect(it->second.enet, ReasonCode(why));
    DestroyQueued(it->second);
    peers.erase(it);
    Gone();
    ForgetWaiting(h);
    Push({TransportEvent::Kind::Disconnected, Reported(h), {}, std::string(ToString(why))});
  }

  void RunSend(Command& c) {
    auto it = peers.find(c.peer);
    if (it == peers.end()) return;
    // A packet charged to another connection (still here) counts against that one's cap, and it
    // is that one that is ended when it passes: one peer's flood cannot cost the link it goes to.
    bool forOther = c.payer && c.payer != c.peer;
    bool elsewhere = forOther && (c.payer - 1) % handleStep != (c.peer - 1) % handleStep;
    auto payer = forOther && !elsewhere ? peers.find(c.payer) : peers.end();
    std::shared_ptr<SendCounter> charged =
        elsewhere ? c.payerElsewhere : (payer != peers.end() ? payer->second.charged : nullptr);
    PeerHandle culprit = charged ? c.payer : c.peer;
    SendCounter& counter = charged ? *charged : *it->second.sending;
    std::size_t n = c.data.size();
    // The link cannot take more: end it rather than hold without bound or lose a reliable message.
    if (n > config.maxPacketBytes) return Drop(c.peer, Reason::MessageLimit);
    if (counter.bytes + n > config.maxQueuedBytes || (server && *sendingTotal + n > config.maxTotalQueuedBytes)) {
      // What is left of a connection already gone (often one ended at its own cap, its last
      // packets still on their way here) is dropped when the link has no room, not the link.
      if (forOther && !charged) return;
      if (elsewhere && culprit == c.payer) return endElsewhere(culprit);
      return Drop(culprit, Reason::MessageLimit);
    }
    ENetPacket* packet = enet_packet_create(c.data.data(), n, ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return Drop(culprit, Reason::MessageLimit);
    packet->userData = new PacketTag{it->second.sending, charged, sendingTotal, n, nullptr};
    packet->freeCallback = PacketFreed;
    it->second.sending->bytes += n;
    if (charged) charged->bytes += n;
    *sendingTotal += n;
    it->second.pacer.Push(packet, c.lane);
  }

  // What ENet has queued for `peer` and not sent yet: new commands wait at the end of its
  // outgoing list, so the walk from there stops at the first one already sent (or a resend).
  static std::size_t UnsentBytes(ENetPeer* peer) {
    std::size_t bytes = 0;
    ENetList& list = peer->outgoingCommands;
    for (ENetListIterator i = enet_list_previous(enet_list_end(&list)); i != enet_list_end(&list);
         i = enet_list_previous(i)) {
      auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
      if (command->sendAttempts > 0) break;
      bytes += command->fragmentLength;
    }
    return bytes;
  }

  // What waits in a pacer never reached ENet: destroying it settles its counters.
  static void DestroyQueued(Peer& p) {
    for (ENetPacket* packet : p.pacer.TakeAll()) enet_packet_destroy(packet);
  }

  // Each link's pacer hands ENet what its window takes now, and learns the link from what ENet
  // delivered; bulk goes on ENet's second channel where the other end has one.
  void Feed() {
    auto now = Clock::now();
    std::vector<PeerHandle> failed;
    for (auto& [h, p] : peers) {
      LinkFlow& flow = *p.flow;
      LinkPacer::Held held{flow.inEnet, UnsentBytes(p.enet), p.enet->reliableDataInTransit};
      p.pacer.Measure(std::exchange(flow.freed, 0), held, p.enet->roundTripTime / 1000.0, now);
      p.enet->windowSize = static_cast<enet_uint32>(p.pacer.Window());
      for (LinkPacer::Item item = p.pacer.Next(held, now); item.packet; item = p.pacer.Next(held, now)) {
        auto* tag = static_cast<PacketTag*>(item.packet->userData);
        tag->flow = p.flow;
        flow.inEnet += tag->bytes;
        held.inEnet = flow.inEnet;
        held.unsent += tag->bytes;
        enet_uint8 channel = item.lane == Lane::Bulk && p.enet->channelCount > 1 ? 1 : 0;
        if (enet_peer_send(p.enet, channel, item.packet) != 0) {
          enet_packet_destroy(item.packet);
          failed.push_back(h);
          break;
        }
      }
      if (p.endWhenSent && p.pacer.Empty()) {
        p.endWhenSent = false;
        enet_peer_disconnect_later(p.enet, 0);
      }
    }
    for (PeerHandle h : failed) Drop(h, Reason::MessageLimit);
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
          it->second.endWhenSent = true;
          break;
        }
        case Command::Kind::Welcome:
          if (auto it = peers.find(c.peer); it != peers.end() && sealed) sealed->Welcome(it->second.enet->address);
          break;
        case Command::Kind::End:
          Drop(c.peer, Reason::MessageLimit);
          break;
        case Command::Kind::Shutdown:
          closing = true;
          closeDeadline = Clock::now() + std::chrono::seconds(2);
          for (auto& [h, p] : peers) {
            closedByUs.insert(h);
            if (c.drop) {
              DestroyQueued(p);
              enet_peer_disconnect(p.enet, 0);
            } else {
              p.endWhenSent = true;
            }
          }
          break;
      }
    }
  }

  void OnConnect(ENetEvent& ev) {
    halfOpen.erase(ev.peer);
    // Every I/O thread's connections together stay within maxClients.
    bool full = false;
    if (server && !closing && ++shared->connections > config.maxClients) {
      --shared->connections;
      full = true;
    }
    if (closing || full) {
      // Told at once, rather than left to find out at its time-out that nobody listens.
      if (full) enet_peer_disconnect_now(ev.peer, 0);
      Forget(ev.peer);
      enet_peer_reset(ev.peer);
      return;
    }
    PeerHandle h = kServerPeer;
    if (server) {
      h = nextHandle;
      nextHandle += handleStep;
    }
    ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(h));
    Peer& peer = peers[h];
    peer.enet = ev.peer;
    peer.pacer = LinkPacer({.bytesPerSecond = config.linkBytesPerSecond});
    SetTimeouts(ev.peer, config.timeoutSeconds);
    // ENet's throttle scales the reliable window down each time an acknowledgement's round trip
    // (in whole milliseconds) passes the last one by twice its variance; on a link whose round
    // trip is a few milliseconds, scheduling jitter alone does that, and a take then crawls one
    // datagram at a time. The window is the link's pacer's (Feed), and loss is still resent.
    enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                 0);
    {
      std::lock_guard lock(mutex);
      waiting[h] = {0, peer.sending, peer.charged};
    }
    Push({TransportEvent::Kind::Connected, h, {}, {}});
  }

  void OnReceive(ENetEvent& ev) {
    PeerHandle h = HandleOf(ev.peer);
    std::size_t n = ev.packet->dataLength;
    bool over = false, queued = false;
    if (peers.count(h) && !closedByUs.count(h)) {
      std::lock_guard lock(mutex);
      std::size_t& mine = waiting[h].received;
      over = n > config.maxPacketBytes || mine + n > config.maxQueuedBytes ||
             (server && receivedTotal + n > config.maxTotalQueuedBytes);
      if (!over) {
        queued = true;
        mine += n;
        receivedTotal += n;
        events.push_back({TransportEvent::Kind::Received,
                          h,
                          std::vector<std::uint8_t>(ev.packet->data, ev.packet->data + n),
                          {},
                          ev.channelID == 1 ? Lane::Bulk : Lane::Game});
      }
    }
    if (queued) shared->Arrived();
    enet_packet_destroy(ev.packet);
    // The game does not keep up with what this peer sends.
    if (over) Drop(h, Reason::MessageLimit);
  }

  void OnDisconnect(ENetEvent& ev) {
    halfOpen.erase(ev.peer);
    Forget(ev.peer);
    PeerHandle h = HandleOf(ev.peer);
    if (auto it = peers.find(h); it != peers.end()) DestroyQueued(it->second);
    bool known = peers.erase(h) > 0;
    if (known) {
      Gone();
      ForgetWaiting(h);
    }
    bool ours = closedByUs.erase(h) > 0;
    // A client whose connect attempt fails gets a disconnect for a peer it never had.
    if (!ours && (known || !server)) Push({TransportEvent::Kind::Disconnected, Reported(h), {}, ReasonOf(ev.data)});
  }

 public:
  // Called by ENet for every datagram before it acts on it (on the I/O thread). A fragment of a
  // packet above maxPacketBytes would only be refused once whole (and held until then), and ENet
  // drops fragments past its own cap without a word, so the sender would resend until it timed
  // out: such a packet is refused at its first fragment, and its sender is ended with the reason.
  int Inspect() {
    const auto* data = static_cast<const enet_uint8*>(host->receivedData);
    std::size_t length = host->receivedDataLength;
    if (length < 2) return 0;
    const auto* header = reinterpret_cast<const ENetProtocolHeader*>(data);
    enet_uint16 peerId = ENET_NET_TO_HOST_16(header->peerID);
    enet_uint16 flags = peerId & ENET_PROTOCOL_HEADER_FLAG_MASK;
    peerId &= ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED || peerId >= host->peerCount) return 0;  // ENet refuses these
    std::size_t at = flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
      const auto* command = reinterpret_cast<const ENetProtocol*>(data + at);
      enet_uint8 number = command->header.command & ENET_PROTOCOL_COMMAND_MASK;
      std::size_t size = number < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(command->header.command) : 0;
      if (size == 0 || at + size > length) return 0;  // ENet stops here too
      std::size_t payload = 0;
      switch (number) {
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
          payload = ENET_NET_TO_HOST_16(command->sendReliable.dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
          payload = ENET_NET_TO_HOST_16(command->sendUnreliable.dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
          payload = ENET_NET_TO_HOST_16(command->sendUnsequenced.dataLength);
          break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
          payload = ENET_NET_TO_HOST_16(command->sendFragment.dataLength);
          if (ENET_NET_TO_HOST_32(command->sendFragment.totalLength) > config.maxPacketBytes) return Oversized(peerId);
          break;
        default:
          break;
      }
      at += size + payload;
    }
    return 0;
  }

 private:
  int Oversized(enet_uint16 peerId) {
    ENetPeer* p = host->peers + peerId;
    if (p->state != ENET_PEER_STATE_CONNECTED || p->address.host != host->receivedAddress.host ||
        p->address.port != host->receivedAddress.port)
      return 0;  // not a connection of ours: ENet judges it
    oversized.push_back(HandleOf(p));
    return 1;  // ENet never sees it
  }

  void EndOversized() {
    auto ended = std::move(oversized);
    oversized.clear();
    for (PeerHandle h : ended) Drop(h, Reason::MessageLimit);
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

  // ENet sets a command's next resend when it sends it, doubling the wait on each loss, so the
  // cap goes on the commands waiting to be resent as well as on those in flight. A command of the
  // game's channel is resent after a round trip and its variance however often it was lost:
  // it is small, and a vote must not wait seconds behind two losses. ENet looks at a peer's sent
  // commands only when the first of them is due, so the peer's next look comes when its earliest
  // is due, and a game command never waits for a bulk one's resend. Resent commands wait at the
  // front of the outgoing list, so the walk there stops at the first new one. Once per ENet
  // millisecond.
  void CapResends() {
    if (host->serviceTime == cappedAt) return;
    cappedAt = host->serviceTime;
    if (caps.size() != host->peerCount) caps.assign(host->peerCount, {});
    for (std::size_t k = 0; k < host->peerCount; ++k) {
      ENetPeer* p = host->peers + k;
      ResendCap& state = caps[k];
      if (p->state == ENET_PEER_STATE_DISCONNECTED) {
        state = {};
        continue;
      }
      enet_uint32 game = std::max(p->roundTripTime + p->roundTripTimeVariance, kMinGameResendMs);
      auto cap = [&](ENetOutgoingCommand* command) {
        // ENet's own commands (connect, ping, disconnect: channel 0xFF) are as small as the game's.
        bool bulk = command->command.header.channelID == 1;
        enet_uint32 most = bulk ? kMaxResendMs : std::min(game, kMaxResendMs);
        command->roundTripTimeout = std::clamp(command->roundTripTimeout, bulk ? kMinBulkResendMs : 0, most);
        return command->sentTime + command->roundTripTimeout;
      };
      // Commands sent since the last look wait at the end of the sent list (ENet appends them in
      // the order it sends), so the walk from there stops at the first one looked at before. The
      // whole list is walked again once the earliest due has passed (it may have been
      // acknowledged since), and once the game's cap has fallen well below what the commands
      // were given (a new link learning its round trip: a game command lost then is not to wait
      // for the first guess of it).
      ENetList& sent = p->sentReliableCommands;
      bool whole = !state.known || !ENET_TIME_LESS(host->serviceTime, state.due) || game + game / 4 < state.gameCap;
      bool any = false;
      enet_uint32 due = 0;
      auto consider = [&](ENetOutgoingCommand* command) {
        enet_uint32 at = cap(command);
        if (!any || ENET_TIME_LESS(at, due)) due = at;
        any = true;
      };
      if (whole) {
        for (ENetListIterator i = enet_list_begin(&sent); i != enet_list_end(&sent); i = enet_list_next(i))
          consider(reinterpret_cast<ENetOutgoingCommand*>(i));
        state.known = any;
        state.due = due;
        state.gameCap = game;
      } else {
        for (ENetListIterator i = enet_list_previous(enet_list_end(&sent)); i != enet_list_end(&sent);
             i = enet_list_previous(i)) {
          auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
          if (ENET_TIME_LESS(command->sentTime, state.lookedAt)) break;
          consider(command);
        }
        if (any && ENET_TIME_LESS(due, state.due)) state.due = due;
      }
      state.lookedAt = host->serviceTime;
      for (ENetListIterator i = enet_list_begin(&p->outgoingCommands); i != enet_list_end(&p->outgoingCommands);
           i = enet_list_next(i)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
        if (command->sendAttempts == 0) break;
        cap(command);
      }
      if (state.known && ENET_TIME_LESS(state.due, p->nextTimeout)) p->nextTimeout = state.due;
    }
  }
  // What CapResends knows of one ENet peer's sent commands.
  struct ResendCap {
    bool known = false;      // `due` is the earliest due of the commands still sent, or earlier
    enet_uint32 due = 0;
    enet_uint32 lookedAt = 0;  // ENet's time at the last look: commands sent since are new
    enet_uint32 gameCap = 0;   // the game commands' cap at the last walk of the whole list
  };
  std::vector<ResendCap> caps;
  enet_uint32 cappedAt = 0;
  std::uint64_t lastRead = 0;  // the seal's datagrams read, as of the last wait

  // Client: ENet's connect went out before the keys were agreed, so it was not sent at all; once
  // they are, it is resent at once rather than after ENet's first resend wait (half a second).
  void ResendConnect() {
    keysSeen = true;
    for (ENetPeer* p = host->peers; p < host->peers + host->peerCount; ++p) {
      if (p->state == ENET_PEER_STATE_DISCONNECTED) continue;
      for (ENetListIterator i = enet_list_begin(&p->sentReliableCommands); i != enet_list_end(&p->sentReliableCommands);
           i = enet_list_next(i))
        reinterpret_cast<ENetOutgoingCommand*>(i)->roundTripTimeout = 0;  // due now; its next wait as ENet sets it
      p->nextTimeout = host->serviceTime;
    }
  }

  void Run() {
    ENetEvent ev;
    current = this;
    host->intercept = [](ENetHost*, ENetEvent*) { return current ? current->Inspect() : 0; };
    while (!stop) {
      RunCommands();
      Feed();
      // Drain what is ready, then wait briefly on the sockets: servicing without pause is what
      // keeps acknowledgements and the send window moving.
      int got = enet_host_service(host, &ev, sealed ? 0 : 1);
      while (got > 0) {
        HandleEvent(ev);
        got = enet_host_check_events(host, &ev);
      }
      EndOversized();
      if (got < 0) {
        Push({TransportEvent::Kind::Disconnected, kServerPeer, {}, "Network socket failed."});
        break;
      }
      ReapHalfOpen();
      if (!server && sealed && !keysSeen && sealed->Ready()) ResendConnect();
      CapResends();
      if (sealed) {
        sealed->Pump();  // what this round sealed leaves now, before the wait
        droppedSeen = sealed->Dropped();
      }
      sendingTotalSeen = *sendingTotal;
      if (closing && (peers.empty() || Clock::now() > closeDeadline)) {
        enet_host_flush(host);
        if (sealed) sealed->Pump();
        break;
      }
      // A socket with more to read (ENet reads a few hundred datagrams a round) is read again at
      // once. While datagrams come, the next ones gather for a moment and are read together,
      // rather than each waking this thread (and costing its sender that wake-up); a quiet socket
      // is waited on, so the first datagram after a pause is read at once.
      if (sealed && !sealed->Buffered() && sealed->Drained()) {
        if (std::uint64_t read = sealed->Read(); read != lastRead) {
          lastRead = read;
          std::this_thread::sleep_for(kGatherWait);
        } else {
          enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
          enet_socket_wait(host->socket, &wait, 1);
        }
      }
    }
    finished = true;
  }
};

thread_local EnetTransport::Io* EnetTransport::Io::current = nullptr;

EnetTransport::EnetTransport(EnetConfig config) : config_(std::move(config)) {
  if (std::string error; !config_.Validate(error)) throw engine::ArgumentOutOfRangeException(error);
}

EnetTransport::~EnetTransport() = default;

EnetTransport::Io* EnetTransport::IoOf(PeerHandle peer) const {
  return ios_[peer == kServerPeer ? 0 : (peer - 1) % ios_.size()].get();
}

bool EnetTransport::Start(bool server) {
  if (!ios_.empty() || !EnsureEnet()) return false;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (server ? (!config_.address.empty() && enet_address_set_host_ip(&address, config_.address.c_str()) != 0)
             : enet_address_set_host(&address, config_.address.c_str()) != 0)
    return false;
  address.port = config_.port;

  std::size_t count = server ? config_.ioThreads : 1;
  // What strangers may spend is shared out among the sockets: a connection stays on the one
  // the kernel picks for its address and port.
  std::size_t share = (config_.maxClients + count - 1) / count;
  auto shared = std::make_shared<IoShared>();
  std::vector<std::unique_ptr<Io>> ios;
  for (std::size_t k = 0; k < count; ++k) {
    // Each holds its share of what may wait in all.
    EnetConfig mine = config_;
    mine.maxTotalQueuedBytes = std::max(config_.maxTotalQueuedBytes / count, config_.maxQueuedBytes);
    auto io = std::make_unique<Io>(mine, shared, server ? static_cast<PeerHandle>(k + 1) : kServerPeer,
                                   static_cast<PeerHandle>(count));
    io->server = server;
    ENetHost* host = enet_host_create(nullptr, server ? config_.maxClients : 1, kChannels, 0, 0);
    if (!host) return false;
    io->host = host;
    if (server) {
      // The host's sockets share its port; the kernel gives each remote end to one of them.
      int on = 1;
      if (count > 1 && setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) return false;
      if (enet_socket_bind(host->socket, &address) != 0 || enet_socket_get_address(host->socket, &host->address) != 0)
        return false;
      address.port = host->address.port;  // the next sockets take the port the first was given
    }
    // ENet drops a datagram of a packet above its own cap without a word, and the sender resends
    // it until it times out; so ENet takes packets up to the queue cap, and the transport ends a
    // peer whose packet passes maxPacketBytes with the reason.
    host->maximumPacketSize = config_.maxQueuedBytes;
    host->maximumWaitingData = config_.maxQueuedBytes;
    // A relay's socket takes the windows of many connections at once (windows that grow to what
    // their links carry); at ENet's 256 KiB the kernel drops datagrams under a round's takes,
    // and each drop waits out a resend. A host asks for receiveBufferBytes past the system's
    // cap where it may (CAP_NET_ADMIN), and otherwise the kernel grants up to that cap.
    int receive = static_cast<int>(server ? config_.receiveBufferBytes : kSocketBufferBytes);
    if (!server || setsockopt(host->socket, SOL_SOCKET, SO_RCVBUFFORCE, &receive, sizeof receive) != 0)
      enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, receive);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    if (config_.sealed)
      io->sealed = std::make_unique<SealedSocket>(SealedSocketLimits{.maxLanes = config_.maxClients * 2,
                                                                     .maxPending = std::max<std::size_t>(2, share / 2),
                                                                     .pendingSeconds = config_.helloSeconds,
                                                                     .idleSeconds = config_.timeoutSeconds,
                                                                     .admission = AdmissionFor(share)});
    if (server) {
      if (io->sealed && !io->sealed->Listen(host->socket)) return false;
    } else {
      if (io->sealed && !io->sealed->Connect(host->socket, address)) return false;
      ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
      if (!peer) return false;
      auto ms = static_cast<enet_uint32>(config_.connectTimeoutSeconds * 1000);
      enet_peer_timeout(peer, 0, ms, ms);
    }
    ios.push_back(std::move(io));
  }
  if (server) boundPort_ = address.port;
  ios_ = std::move(ios);
  shared_ = std::move(shared);
  for (auto& io : ios_) {
    io->endElsewhere = [this](PeerHandle payer) { IoOf(payer)->Queue({Io::Command::Kind::End, payer}); };
    io->Start();
  }
  return true;
}

bool EnetTransport::StartServer() {
  return Start(true);
}
bool EnetTransport::StartClient() {
  return Start(false);
}

void EnetTransport::Send(PeerHandle peer, std::vector<std::uint8_t> packet) {
  SendFor(peer, std::move(packet), 0, Lane::Game);
}

void EnetTransport::SendFor(PeerHandle peer, std::vector<std::uint8_t> packet, PeerHandle payer, Lane lane) {
  if (ios_.empty()) return;
  Io::Command command{Io::Command::Kind::Send, peer, std::move(packet), false, payer, lane};
  if (payer && payer != peer && IoOf(payer) != IoOf(peer)) command.payerElsewhere = IoOf(payer)->ChargeOf(payer);
  IoOf(peer)->Queue(std::move(command));
}

void EnetTransport::SendBulk(PeerHandle peer, std::vector<std::uint8_t> packet) {
  SendFor(peer, std::move(packet), 0, Lane::Bulk);
}

void EnetTransport::SendBulkToAll(std::vector<std::uint8_t> packet) {
  for (PeerHandle peer : reported_) SendBulk(peer, packet);
}

bool EnetTransport::AnyEvent() const {
  for (const auto& io : ios_) {
    std::lock_guard lock(io->mutex);
    if (!io->events.empty()) return true;
  }
  return false;
}

void EnetTransport::WaitForEvent(double seconds) {
  if (ios_.empty()) return;
  std::unique_lock lock(shared_->mutex);
  std::uint64_t seen = shared_->events;
  lock.unlock();
  if (AnyEvent()) return;
  lock.lock();
  shared_->arrived.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return shared_->events != seen; });
}

EnetPeerQueue EnetTransport::QueueOf(PeerHandle peer) const {
  return ios_.empty() ? EnetPeerQueue{} : IoOf(peer)->QueueOf(peer);
}

void EnetTransport::SendToAll(std::vector<std::uint8_t> packet) {
  for (PeerHandle peer : reported_) Send(peer, packet);
}

bool EnetTransport::Poll(TransportEvent& out) {
  // The I/O threads take turns, so that a busy one does not hold back the others' events.
  for (std::size_t i = 0; i < ios_.size(); ++i) {
    Io& io = *ios_[(pollNext_ + i) % ios_.size()];
    std::lock_guard lock(io.mutex);
    if (io.events.empty()) continue;
    out = std::move(io.events.front());
    io.events.pop_front();
    io.Taken(out);
    pollNext_ = (pollNext_ + i + 1) % ios_.size();
    if (out.kind == TransportEvent::Kind::Connected) reported_.insert(out.peer);
    if (out.kind == TransportEvent::Kind::Disconnected) reported_.erase(out.peer);
    return true;
  }
  return false;
}

void EnetTransport::DisconnectPeer(PeerHandle peer) {
  reported_.erase(peer);
  if (!ios_.empty()) IoOf(peer)->Queue({Io::Command::Kind::Disconnect, peer});
}

void EnetTransport::Welcomed(PeerHandle peer) {
  if (!ios_.empty()) IoOf(peer)->Queue({Io::Command::Kind::Welcome, peer});
}

void EnetTransport::BeginShutdown(bool dropQueued) {
  for (auto& io : ios_) io->Queue({Io::Command::Kind::Shutdown, 0, {}, dropQueued});
}

bool EnetTransport::ShutdownFinished() {
  for (auto& io : ios_)
    if (!io->finished) return false;
  ios_.clear();  // joins the threads and frees the hosts
  return true;
}

std::size_t EnetTransport::ReceiveBufferBytes() const {
  std::size_t least = 0;
  for (const auto& io : ios_) {
    int granted = 0;
    socklen_t size = sizeof granted;
    if (getsockopt(io->host->socket, SOL_SOCKET, SO_RCVBUF, &granted, &size) != 0) return 0;
    // The kernel reports twice what it lets datagrams take (the rest is its bookkeeping).
    std::size_t usable = static_cast<std::size_t>(granted) / 2;
    least = least ? std::min(least, usable) : usable;
  }
  return least;
}

EnetQueueStats EnetTransport::QueueStats() const {
  EnetQueueStats stats;
  for (const auto& io : ios_) {
    std::lock_guard lock(io->mutex);
    stats.receivedBytes += io->receivedTotal;
    stats.sendingBytes += io->sendingTotalSeen.load();
    stats.droppedDatagrams += io->droppedSeen.load();
  }
  return stats;
}

}  // namespace hummbox::net
