/*
 * Turns a statement that fails, or ends with a status other than the expected one, into a
 * StorageError carrying libpq's message without its trailing line ends.
 */
#include "server/storage/postgres/PgQuery.h"

#include "server/storage/Storage.h"

namespace hummbox::server::storage {

void PgFail(pg_conn* c, const char* what) {
  std::string message = c ? PQerrorMessage(c) : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw StorageError(std::string("PostgreSQL ") + what + " failed: " + message);
}

PgResult PgRun(pg_conn* c, const char* sql, const std::vector<std::string>& params, ExecStatusType expect) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  // With no lengths or formats given, libpq reads each value as NUL-terminated text; the pointers
  // borrow from params, which outlives the call.
  PgResult r(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
             &PQclear);
  if (!r || PQresultStatus(r.get()) != expect) PgFail(c, "query");
  return r;
}

}  // namespace hummbox::server::storage
