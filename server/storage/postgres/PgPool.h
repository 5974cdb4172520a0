// PgPool: the PostgreSQL connections of one server node, shared by every service that keeps
// data there (players, records, the room directory). A call leases one connection for its
// statements and gives it back; the wait for a free one, a connect and the statements all end
// within the statement time-out of the call's start (a connect within the connect time-out too),
// so a frozen database answers "unavailable" in bounded time and never holds what needs no
// database. A connection the server closed while it sat idle (a
// restart) is made again before it is used; one that breaks during a call is made again and
// the call run once more when that cannot do its work twice.
//
// Needs: libpq (PgConnection).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/postgres/PgConnection.h"

namespace hummbox::server::storage {

struct PgPoolConfig {
  int connections = 4;                 // at most this many at once, made as they are needed
  double connectTimeoutSeconds = 5;    // making one connection
  double statementTimeoutSeconds = 5;  // one call: the wait for a connection and its statements
  bool Validate(std::string& error) const;
};

class PgPool {
 public:
  // Connects once at once, so that a wrong URL fails at start. Throws StorageError.
  PgPool(std::string url, PgPoolConfig config);

  enum class Retry {
    Always,    // running the work twice does no harm (reads, idempotent writes)
    IfNotRun,  // only when the server never ran it
  };

  // Runs `work(PgConnection&)` on a leased connection and returns what it returns.
  template <class Work>
  auto Use(Retry retry, Work&& work) -> decltype(work(std::declval<PgConnection&>())) {
    for (int attempt = 0;; ++attempt) {
      Lease lease(*this);
      try {
        return work(lease.connection());
      } catch (const PgConnectionLost& e) {
        lease.Discard();
        if (attempt > 0 || !MayRetry(retry, e.cause())) throw;
      }
    }
  }

  const PgPoolConfig& config() const { return config_; }

 private:
  class Lease {
   public:
    explicit Lease(PgPool& pool);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& connection() { return *connection_; }
    void Discard() { connection_.reset(); }

   private:
    PgPool& pool_;
    std::unique_ptr<PgConnection> connection_;
  };
  static bool MayRetry(Retry retry, PgConnectionLost::Cause cause);
  std::unique_ptr<PgConnection> Connect(PgConnection::Clock::time_point deadline) const;

  std::string url_;
  PgPoolConfig config_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  int leased_ = 0;
};

}  // namespace hummbox::server::storage
