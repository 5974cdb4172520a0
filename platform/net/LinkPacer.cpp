#include "platform/net/LinkPacer.h"

#include <algorithm>

namespace hummbox::net {
namespace {

// The shortest interval a measure spans, however short the round trip.
constexpr double kMinIntervalSeconds = 0.02;
constexpr double kIntervalRoundTrips = 4;
// A rate cap lets this much time's worth through in one burst.
constexpr double kBurstSeconds = 0.02;
// Bulk ENet has not sent yet, at most: what it sends between two rounds of its thread, and what
// a game packet may wait behind.
constexpr std::size_t kUnsentBulkBytes = 64 * 1024;
// A window is full when less than this is left of it (a datagram or two).
constexpr std::size_t kWindowSlackBytes = 2 * 1400;
// The window grows only while the round trip is within this of the least seen over
// kBaseRttSeconds: beyond it a queue on the way (often the link's own bytes) holds what more
// window would send, and a game packet would wait behind it.
constexpr double kQueueSeconds = 0.05;
constexpr double kBaseRttSeconds = 10;

}  // namespace

LinkPacer::LinkPacer(LinkPacerLimits limits) : limits_(limits), window_(limits.minWindow) {}

void LinkPacer::Push(ENetPacket* packet, Lane lane) {
  (lane == Lane::Game ? game_ : bulk_).push_back(packet);
}

LinkPacer::Item LinkPacer::Next(const Held& held, Clock::time_point now) {
  if (Empty()) return {};
  // Packets partly acknowledged still count whole, hence twice the window.
  if (held.inEnet >= 2 * window_ + kUnsentBulkBytes) return {};
  if (game_.empty() && held.unsent >= kUnsentBulkBytes) return {};
  if (limits_.bytesPerSecond > 0) {
    double burst = std::max(limits_.bytesPerSecond * kBurstSeconds, 64.0 * 1024);
    if (lastRefill_ != Clock::time_point{})
      tokens_ =
          std::min(burst, tokens_ + limits_.bytesPerSecond * std::chrono::duration<double>(now - lastRefill_).count());
    else
      tokens_ = burst;
    lastRefill_ = now;
    if (tokens_ <= 0) return {};
  }
  auto& from = game_.empty() ? bulk_ : game_;
  Item item{from.front(), &from == &game_ ? Lane::Game : Lane::Bulk};
  from.pop_front();
  tokens_ -= static_cast<double>(item.packet->dataLength);
  return item;
}

void LinkPacer::Measure(std::size_t freed, const Held& held, double rttSeconds, Clock::time_point now) {
  delivered_ += freed;
  if ((!Empty() || held.unsent > 0) && held.inFlight + kWindowSlackBytes >= window_) windowLimited_ = true;
  if (intervalStart_ == Clock::time_point{}) intervalStart_ = now;
  double rtt = std::max(rttSeconds, 0.001);
  double span = std::chrono::duration<double>(now - intervalStart_).count();
  if (span < std::max(kMinIntervalSeconds, kIntervalRoundTrips * rtt)) return;
  if (baseRtt_ <= 0 || rtt < baseRtt_ || std::chrono::duration<double>(now - baseRttSince_).count() > kBaseRttSeconds) {
    baseRtt_ = rtt;
    baseRttSince_ = now;
  }
  if (windowLimited_) {
    double perRoundTrip = static_cast<double>(delivered_) * rtt / span;
    if (perRoundTrip * 4 >= static_cast<double>(window_) && rtt <= baseRtt_ + kQueueSeconds)
      window_ = std::min(window_ * 2, limits_.maxWindow);
    else
      window_ =
          std::clamp(static_cast<std::size_t>(2 * perRoundTrip), std::max(limits_.minWindow, window_ / 2), window_);
  }
  delivered_ = 0;
  windowLimited_ = false;
  intervalStart_ = now;
}

std::vector<ENetPacket*> LinkPacer::TakeAll() {
  std::vector<ENetPacket*> out(game_.begin(), game_.end());
  out.insert(out.end(), bulk_.begin(), bulk_.end());
  game_.clear();
  bulk_.clear();
  return out;
}

}  // namespace hummbox::net
