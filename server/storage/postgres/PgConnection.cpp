/*
 * Drives one libpq session through its asynchronous calls and holds the socket waits to a
 * deadline. The constructor and Run alternate libpq steps with Wait, which polls the socket.
 * Trouble with the link during a query goes through Lost, which closes the session and throws with
 * a cause, while an SQL error leaves the session open. Once it is closed, Run refuses and Usable
 * answers false.
 */
#include "server/storage/postgres/PgConnection.h"

#include <poll.h>

#include <cstring>

namespace hummbox::server::storage {
namespace {

constexpr Oid kTextOid = 25;

std::string Trimmed(const char* message) {
  std::string out = message ? message : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The session was ended by the server's shutdown or start-up, so what was sent never ran.
bool EndedBeforeRunning(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state && std::strncmp(state, "57P0", 4) == 0;
}

bool Failed(const PGresult* r) {
  ExecStatusType s = PQresultStatus(r);
  return s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE || s == PGRES_NONFATAL_ERROR;
}

}  // namespace

PgConnection::PgConnection(const std::string& url, Clock::time_point connectDeadline,
                           std::chrono::milliseconds statementTimeout)
    : statementTimeout_(statementTimeout) {
  auto deadline = connectDeadline;
  c_ = PQconnectStart(url.c_str());
  if (!c_) throw StorageError("Cannot connect to PostgreSQL: out of memory");
  auto fail = [&](const std::string& why) {
    PQfinish(c_);
    c_ = nullptr;
    throw StorageError("Cannot connect to PostgreSQL: " + why);
  };
  // libpq asks that a new connection be treated as if the last poll had said WRITING, so the first
  // wait is for a writable socket.
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (PQstatus(c_) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    if (!Wait(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline))
      fail("no answer within the connect time-out");
    state = PQconnectPoll(c_);
  }
  if (state != PGRES_POLLING_OK || PQstatus(c_) != CONNECTION_OK) fail(Trimmed(PQerrorMessage(c_)));
  if (PQsetnonblocking(c_, 1) != 0) fail(Trimmed(PQerrorMessage(c_)));
  try {
    // The false makes the setting last for the session, not just the transaction. Lost may already
    // have closed c_ when this throws, hence the null test in the handler.
    Run("SELECT set_config('statement_timeout', $1, false)", {std::to_string(statementTimeout.count())},
        PGRES_TUPLES_OK);
  } catch (...) {
    // No destructor runs for a constructor that throws.
    if (c_) PQfinish(c_);
    c_ = nullptr;
    throw;
  }
}

PgConnection::~PgConnection() {
  if (c_) PQfinish(c_);
}

bool PgConnection::Wait(short events, Clock::time_point deadline) const {
  for (;;) {
    int fd = PQsocket(c_);
    if (fd < 0) return false;
    // Rounded down to whole milliseconds, so 0.9 ms left counts as none. It is computed anew after
    // an interrupted poll, so signals do not restart the full wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

void PgConnection::Lost(const std::string& what, PgConnectionLost::Cause cause) {
  std::string message = "PostgreSQL " + what;
  if (c_) {
    // An abandoned query's answer could still arrive and be taken for the next one's, so the
    // session is closed and not reused.
    PQfinish(c_);
    c_ = nullptr;
  }
  throw PgConnectionLost(message, cause);
}

PgResult PgConnection::Run(const char* sql, const std::vector<std::string>& params, ExecStatusType expect) {
  using Cause = PgConnectionLost::Cause;
  if (!c_) throw PgConnectionLost("PostgreSQL connection is closed", Cause::NotRun);
  // The nearer limit wins: with a 5 s time-out and callDeadline_ 2 s away, the wait ends after 2
  // s.
  auto deadline = std::min(Clock::now() + statementTimeout_, callDeadline_);
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  std::vector<Oid> types(params.size(), kTextOid);
  for (const auto& p : params) {
    values.push_back(p.data());
    lengths.push_back(static_cast<int>(p.size()));
    // Format 1 is binary, which for text is the plain bytes, taken by length and not up to a
    // terminator.
    formats.push_back(1);
  }
  // Without values a text may hold several statements (the schema); with them, one.
  int sent = params.empty() ? PQsendQuery(c_, sql)
                            : PQsendQueryParams(c_, sql, static_cast<int>(params.size()), types.data(), values.data(),
                                                lengths.data(), formats.data(), 0);
  if (!sent) Lost("query could not be sent: " + Trimmed(PQerrorMessage(c_)), Cause::NotRun);
  for (;;) {
    int left = PQflush(c_);
    if (left == 0) break;
    if (left < 0) Lost("query could not be sent: " + Trimmed(PQerrorMessage(c_)), Cause::Broken);
    // Reading while sending matters: a server blocked on its own output could stop taking input,
    // and neither side would move.
    if (!Wait(POLLIN | POLLOUT, deadline)) Lost("did not answer within the statement time-out", Cause::TimedOut);
    if (!PQconsumeInput(c_)) Lost("connection failed: " + Trimmed(PQerrorMessage(c_)), Cause::Broken);
  }
  PgResult kept(nullptr, &PQclear);
  for (;;) {
    while (PQisBusy(c_)) {
      if (!Wait(POLLIN, deadline)) Lost("did not answer within the statement time-out", Cause::TimedOut);
      if (!PQconsumeInput(c_)) break;  // the link ended: what was read is told below
    }
    PgResult r(PQgetResult(c_), &PQclear);
    // Results must be read through to null before the session can take another command.
    if (!r) break;
    // The first failure is the one to tell; otherwise the last result is the answer.
    if (!kept || !Failed(kept.get())) kept = std::move(r);
    if (PQstatus(c_) == CONNECTION_BAD) break;
  }
  if (PQstatus(c_) == CONNECTION_BAD)
    Lost("connection failed: " + Trimmed(PQerrorMessage(c_)),
         EndedBeforeRunning(kept.get()) ? Cause::NotRun : Cause::Broken);
  if (!kept || PQresultStatus(kept.get()) != expect)
    throw StorageError("PostgreSQL query failed: " +
                       Trimmed(kept ? PQresultErrorMessage(kept.get()) : PQerrorMessage(c_)));
  return kept;
}

void PgConnection::RollBack() noexcept {
  try {
    if (c_) Run("ROLLBACK", {}, PGRES_COMMAND_OK);
  } catch (...) {
  }
}

bool PgConnection::Usable() {
  if (!c_ || PQstatus(c_) != CONNECTION_OK) return false;
  // An idle session is sent nothing; anything waiting is the server ending it.
  pollfd p{PQsocket(c_), POLLIN, 0};
  // poll ignores a negative descriptor and returns 0, which would look like an idle session, hence
  // the test of p.fd.
  return p.fd >= 0 && ::poll(&p, 1, 0) == 0;
}

}  // namespace hummbox::server::storage
