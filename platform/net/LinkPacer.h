// LinkPacer: one link's own send queue in front of ENet. ENet walks a peer's whole outgoing list
// on every service and sends it in order, so packets wait here and ENet is handed bulk only while
// little of what it holds is still unsent: a game packet then waits behind at most that much,
// and game packets leave before bulk ones whatever waits here. The window (what ENet may have in
// flight) follows the link: each few round trips it doubles while the window held the link back
// and the link delivered what the window allows, and falls (at most by half) to twice what the
// link delivered per round trip when it did not. It grows only while the round trip stays within
// 50 ms of the least seen of late, so a queue on the way (often the link's own bytes) does not
// grow it further. An optional rate cap spends a token bucket.
//
// Needs: ENet (packets are ENet's; the caller hands them on and destroys what is left).
#pragma once

#include <enet/enet.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/net/Transport.h"

namespace hummbox::net {

struct LinkPacerLimits {
  std::size_t minWindow = 64 * 1024;        // ENet's own window, where every link starts
  std::size_t maxWindow = 4 * 1024 * 1024;  // bytes in flight at most
  double bytesPerSecond = 0;                // rate cap (0: none)
};

class LinkPacer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Item {
    ENetPacket* packet = nullptr;
    Lane lane = Lane::Game;
  };

  explicit LinkPacer(LinkPacerLimits limits = {});

  void Push(ENetPacket* packet, Lane lane);
  // What ENet holds of this link now.
  struct Held {
    std::size_t inEnet = 0;    // handed and not yet freed
    std::size_t unsent = 0;    // of that, never sent yet
    std::size_t inFlight = 0;  // sent and not yet acknowledged
  };
  // The next packet for ENet, game first, while ENet holds less than twice the window, bulk
  // only while ENet has little unsent, and while the rate allows; none otherwise.
  Item Next(const Held& held, Clock::time_point now);
  // `freed`: bytes ENet freed (delivered) since the last call; `rttSeconds`: ENet's round trip.
  void Measure(std::size_t freed, const Held& held, double rttSeconds, Clock::time_point now);
  std::size_t Window() const { return window_; }
  bool Empty() const { return game_.empty() && bulk_.empty(); }
  // What was never handed to ENet, for the caller to destroy.
  std::vector<ENetPacket*> TakeAll();

 private:
  LinkPacerLimits limits_;
  std::deque<ENetPacket*> game_, bulk_;
  std::size_t window_;
  // This interval's measure: bytes delivered, and whether the window held packets back.
  std::size_t delivered_ = 0;
  bool windowLimited_ = false;
  Clock::time_point intervalStart_{}, lastRefill_{};
  double baseRtt_ = 0;  // the least round trip of late (s)
  Clock::time_point baseRttSince_{};
  double tokens_ = 0;
};

}  // namespace hummbox::net
