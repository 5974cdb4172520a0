/*
 * Keeps the count of leased connections and the list of idle ones under one mutex, and does the
 * slow work, the socket check and the connect, with that mutex released. A lease takes its slot
 * first and settles its connection after, so idle and leased together stay within the configured
 * number. The lease's destructor, or its constructor when it fails, gives the slot back and wakes
 * one waiter.
 */
#include "server/storage/postgres/PgPool.h"

#include <algorithm>

namespace hummbox::server::storage {
namespace {

std::chrono::milliseconds Millis(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

}  // namespace

// The time-out ranges are tested as a negated "inside", so a NaN, which fails both comparisons, is
// refused too.
bool PgPoolConfig::Validate(std::string& error) const {
  if (connections < 1 || connections > 256)
    error = "the database connections must be 1 to 256";
  else if (!(connectTimeoutSeconds >= 0.1 && connectTimeoutSeconds <= 300))
    error = "the database connect time-out must be 0.1 to 300 s";
  else if (!(statementTimeoutSeconds >= 0.1 && statementTimeoutSeconds <= 300))
    error = "the database statement time-out must be 0.1 to 300 s";
  else
    return true;
  return false;
}

PgPool::PgPool(std::string url, PgPoolConfig config) : url_(std::move(url)), config_(config) {
  std::string error;
  if (!config_.Validate(error)) throw StorageError(error);
  idle_.push_back(Connect(PgConnection::Clock::time_point::max()));
}

std::unique_ptr<PgConnection> PgPool::Connect(PgConnection::Clock::time_point deadline) const {
  deadline = std::min(deadline, PgConnection::Clock::now() + Millis(config_.connectTimeoutSeconds));
  return std::make_unique<PgConnection>(url_, deadline, Millis(config_.statementTimeoutSeconds));
}

// After a broken link the statement may have run, so only Always goes again; IfNotRun needs the
// cause NotRun.
bool PgPool::MayRetry(Retry retry, PgConnectionLost::Cause cause) {
  using Cause = PgConnectionLost::Cause;
  // A server that did not answer in time would only make the caller wait twice.
  if (cause == Cause::TimedOut) return false;
  return retry == Retry::Always || cause == Cause::NotRun;
}

PgPool::Lease::Lease(PgPool& pool) : pool_(pool) {
  auto deadline = PgConnection::Clock::now() + Millis(pool_.config_.statementTimeoutSeconds);
  {
    std::unique_lock lock(pool_.mutex_);
    bool free = pool_.released_.wait_until(
        lock, deadline, [&] { return !pool_.idle_.empty() || pool_.leased_ < pool_.config_.connections; });
    if (!free) throw StorageError("PostgreSQL: no free connection within the statement time-out");
    ++pool_.leased_;
    if (!pool_.idle_.empty()) {
      connection_ = std::move(pool_.idle_.back());
      pool_.idle_.pop_back();
    }
  }
  try {
    if (connection_ && !connection_->Usable()) connection_.reset();
    if (!connection_) connection_ = pool_.Connect(deadline);
    connection_->Until(deadline);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the slot is returned here;
    // otherwise each failed connect would shrink the pool for good.
    std::lock_guard lock(pool_.mutex_);
    --pool_.leased_;
    pool_.released_.notify_one();
    throw;
  }
}

PgPool::Lease::~Lease() {
  std::lock_guard lock(pool_.mutex_);
  --pool_.leased_;
  // A connection left inside a transaction would carry it into the next call.
  if (connection_ && connection_->Settled()) pool_.idle_.push_back(std::move(connection_));
  // Notified even when the connection was dropped, since the free slot lets a waiter make a new
  // one.
  pool_.released_.notify_one();
}

}  // namespace hummbox::server::storage
