/*
 * Records calls and decides the fate of each from per-operation counters. Tests set the counters;
 * Take uses them up, one per call.
 */
#include "server/embedded/ServiceHooks.h"

namespace hummbox::server::embedded {

void ServiceHooks::FailNext(const std::string& operation, int count, std::exception_ptr error) {
  // Replaces any earlier plan instead of adding to it, so a count of 0 cancels it.
  failing_[operation] = Failing{count, std::move(error)};
}

void ServiceHooks::HoldNext(const std::string& operation, int count) {
  holding_[operation] = count;
}

void ServiceHooks::LoseAnswerNext(const std::string& operation, int count, LostAnswer lost) {
  losing_[operation] = {count, lost};
}

std::size_t ServiceHooks::ReleaseHeld() {
  // The list is emptied before anything runs, so a call held during a release waits for the next
  // one.
  auto held = std::move(held_);
  held_.clear();
  for (auto& release : held) release();
  return held.size();
}

std::size_t ServiceHooks::CountOf(const std::string& operation) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.operation == operation;
  return n;
}

std::vector<std::string> ServiceHooks::BodiesOf(const std::string& operation) const {
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (c.operation == operation) out.push_back(c.body);
  return out;
}

ServiceHooks::Plan ServiceHooks::Take(const std::string& operation, std::string body) {
  calls_.push_back({operation, std::move(body)});
  Plan plan;
  if (auto it = failing_.find(operation); it != failing_.end() && it->second.count > 0) {
    --it->second.count;
    plan.fail = true;
    plan.error = it->second.error;
    // A failing call leaves the other counters alone: after FailNext 2 and HoldNext 1, calls one
    // and two fail and the third is held.
    return plan;
  }
  if (auto it = holding_.find(operation); it != holding_.end() && it->second > 0) {
    --it->second;
    plan.hold = true;
  }
  if (auto it = losing_.find(operation); it != losing_.end() && it->second.first > 0) {
    --it->second.first;
    plan.lose = it->second.second;
  }
  return plan;
}

}  // namespace hummbox::server::embedded
