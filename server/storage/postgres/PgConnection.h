// PgConnection: one libpq connection on which nothing waits longer than a deadline — connecting
// within the connect time-out, each statement within the statement time-out — because a frozen
// or unreachable server must cost a request its deadline, not a thread for ever. Values travel
// as parameters of type text in binary format with their lengths, so a text reaches the server
// byte for byte (a non-text column's parameter is cast in the statement: "$2::bigint").
// A failure is a StorageError; one that leaves the connection unusable is a PgConnectionLost,
// after which the connection is closed and the caller makes a new one.
//
// Needs: libpq.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace hummbox::server::storage {

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The connection broke, or the server did not answer in time.
class PgConnectionLost : public StorageError {
 public:
  enum class Cause {
    Broken,    // the link ended; the statement may or may not have run
    NotRun,    // the server had ended the session first, so the statement never ran
    TimedOut,  // no answer within the deadline (a frozen or overloaded server)
  };
  PgConnectionLost(const std::string& message, Cause cause) : StorageError(message), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class PgConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects by `connectDeadline`; statements then run within `statementTimeout` each (the
  // server is told the same, so it gives up on a slow statement too). Throws StorageError.
  PgConnection(const std::string& url, Clock::time_point connectDeadline, std::chrono::milliseconds statementTimeout);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Throws StorageError unless the result has the `expect` status.
  PgResult Run(const char* sql, const std::vector<std::string>& params, ExecStatusType expect);
  // From now on no statement waits past `deadline` either (a call's whole budget).
  void Until(Clock::time_point deadline) { callDeadline_ = deadline; }
  // Ends a transaction that failed; a failure here is ignored (the connection may be gone).
  void RollBack() noexcept;
  // True when no transaction is left open (a call that failed half way may leave one).
  bool Settled() const { return c_ && PQtransactionStatus(c_) == PQTRANS_IDLE; }
  // False when the server ended the session while the connection sat idle (a restart), which
  // a look at the socket tells without a round trip.
  bool Usable();

 private:
  // Waits until the socket is ready for `events` or the deadline passes; false on the deadline.
  bool Wait(short events, Clock::time_point deadline) const;
  [[noreturn]] void Lost(const std::string& what, PgConnectionLost::Cause cause);

  pg_conn* c_ = nullptr;
  std::chrono::milliseconds statementTimeout_;
  Clock::time_point callDeadline_ = Clock::time_point::max();
};

}  // namespace hummbox::server::storage
