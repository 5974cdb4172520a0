// PgQuery: one statement on a libpq connection with its values bound as parameters, and the
// StorageError a failure becomes (libpq's own text names the host and user, never the password).
// Shared by the PostgreSQL engines.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace hummbox::server::storage {

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

[[noreturn]] void PgFail(pg_conn* c, const char* what);
// Throws StorageError unless the result has the `expect` status.
PgResult PgRun(pg_conn* c, const char* sql, const std::vector<std::string>& params, ExecStatusType expect);

}  // namespace hummbox::server::storage
