// ServiceHooks: what a test makes an in-process client do — fail its next calls, answer late,
// hold calls open until released (or for good), carry a call out and then lose its answer (as a
// dropped connection or a restart would), and keep a log of every call with its body.
// Operations are named by the client ("InitializeServices", "SignIn", "UpdatePlayerName",
// "Load", "Save").
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hummbox::server::embedded {

struct HookedCall {
  std::string operation;
  std::string body;  // what the call carried: the name, the keys, the saved records as JSON
};

class ServiceHooks {
 public:
  // The next `count` calls of `operation` fail with `error` (default: the client's own "could
  // not reach the service" failure) and change nothing.
  void FailNext(const std::string& operation, int count, std::exception_ptr error = nullptr);
  // Every answer comes this many real seconds after the call (0: on the next frame).
  void SetDelay(double seconds) { delay_ = seconds; }
  double delay() const { return delay_; }
  // The next `count` calls of `operation` do nothing and do not answer until ReleaseHeld().
  void HoldNext(const std::string& operation, int count = 1);
  // Every held call is carried out and answers (on the next frame); returns how many there were.
  std::size_t ReleaseHeld();
  std::size_t HeldCount() const { return held_.size(); }
  // How a call whose answer is lost ends for the caller.
  enum class LostAnswer {
    Fail,     // the client's default failure, as after a dropped connection
    Silence,  // no answer ever, as when the device restarts before it comes
  };
  // The next `count` calls of `operation` are carried out on the service (when their answer
  // would be due) and then answer as `lost` says. Failing calls take precedence.
  void LoseAnswerNext(const std::string& operation, int count, LostAnswer lost = LostAnswer::Fail);
  // Calls carried out whose answer was lost so far.
  std::size_t LostCount() const { return lost_; }

  const std::vector<HookedCall>& Calls() const { return calls_; }
  std::size_t CountOf(const std::string& operation) const;
  // The bodies of the calls of `operation`, in order.
  std::vector<std::string> BodiesOf(const std::string& operation) const;
  void ClearCalls() { calls_.clear(); }

  // For the clients: logs a call and says what to do with it.
  struct Plan {
    bool fail = false;
    std::exception_ptr error;  // null: the client's default failure
    bool hold = false;
    std::optional<LostAnswer> lose;  // carried out, then this instead of the answer
  };
  Plan Take(const std::string& operation, std::string body);
  // For the clients: keeps a held call's answer; `release` schedules it.
  void Hold(std::function<void()> release) { held_.push_back(std::move(release)); }
  // For the clients: a call of a Plan with `lose` was carried out and its answer dropped.
  void AnswerLost() { ++lost_; }

 private:
  struct Failing {
    int count = 0;
    std::exception_ptr error;
  };
  std::map<std::string, Failing> failing_;
  std::map<std::string, int> holding_;
  std::map<std::string, std::pair<int, LostAnswer>> losing_;
  std::size_t lost_ = 0;
  std::deque<std::function<void()>> held_;
  std::vector<HookedCall> calls_;
  double delay_ = 0;
};

}  // namespace hummbox::server::embedded
