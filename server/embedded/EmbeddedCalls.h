// EmbeddedCalls: how an in-process client answers a call the way a remote one would — never
// inside the call, always on a later frame of its device — after passing it through its
// ServiceHooks. The work runs when the answer is due, so a held or failed call changes nothing.
// A service refusal (ServiceError) or a storage failure becomes the client's own exception
// through `mapFailure`, the same mapping its HTTP twin uses. A call whose answer the hooks lose
// is carried out all the same; only its answer is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Task.h"
#include "server/common/ServiceError.h"
#include "server/embedded/ServiceHooks.h"
#include "server/storage/Storage.h"

namespace hummbox::server::embedded {

class EmbeddedCalls {
 public:
  // (status, code, message) -> exception; status 0 means "could not reach the service".
  using MapFailure = std::function<std::exception_ptr(int, const std::string&, const std::string&)>;

  EmbeddedCalls(engine::Device& device, MapFailure mapFailure) : device_(device), mapFailure_(std::move(mapFailure)) {}

  ServiceHooks& hooks() { return hooks_; }

  template <class T>
  engine::Task<T> Run(const std::string& operation, std::string body, std::function<T()> work) {
    engine::TaskCompletionSource<T> done;
    auto plan = hooks_.Take(operation, std::move(body));
    auto map = mapFailure_;
    std::function<void()> answer = [this, done, plan, map, work = std::move(work)]() mutable {
      if (plan.fail) {
        done.TrySetException(plan.error ? plan.error : map(0, "network", ""));
        return;
      }
      try {
        if constexpr (std::is_void_v<T>) {
          work();
          if (plan.lose) return Lost(done, *plan.lose, map);
          done.TrySetResult();
        } else {
          T result = work();
          if (plan.lose) return Lost(done, *plan.lose, map);
          done.TrySetResult(std::move(result));
        }
      } catch (const ServiceError& e) {
        done.TrySetException(map(e.httpStatus(), e.code(), e.what()));
      } catch (const storage::StorageError&) {
        done.TrySetException(map(503, "unavailable", ""));
      } catch (...) {
        done.TrySetException(std::current_exception());
      }
    };
    if (plan.hold) {
      std::weak_ptr<bool> alive = alive_;
      hooks_.Hold([this, alive, answer] {
        if (alive.lock()) Answer(answer);
      });
    } else {
      Answer(std::move(answer));
    }
    return done.GetTask();
  }

 private:
  // The call was carried out; the caller hears a failure or nothing at all.
  template <class T>
  void Lost(engine::TaskCompletionSource<T>& done, ServiceHooks::LostAnswer lost, const MapFailure& map) {
    hooks_.AnswerLost();
    if (lost == ServiceHooks::LostAnswer::Fail)
      done.TrySetException(map(0, "network", ""));
    else
      unanswered_.push_back([done] {});  // kept, so the caller goes on waiting rather than hear a cancel
  }

  void Answer(std::function<void()> answer) {
    std::weak_ptr<bool> alive = alive_;
    device_.After(hooks_.delay(), true, [alive, answer = std::move(answer)] {
      if (alive.lock()) answer();
    });
  }

  engine::Device& device_;
  MapFailure mapFailure_;
  ServiceHooks hooks_;
  std::vector<std::function<void()>> unanswered_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hummbox::server::embedded
