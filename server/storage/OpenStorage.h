// OpenStorage: the storage engine a storage URL names.
//   ""  or "sqlite:"        SQLite, hummbox.db in the data folder
//   "sqlite:PATH"           SQLite, that file
//   "sqlite::memory:"       SQLite in memory (tests, one process only)
//   "postgresql://..."      PostgreSQL (libpq connection URL; "postgres://" too), on a pool of
//                           connections the node's other PostgreSQL stores share
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/storage/Storage.h"
#include "server/storage/postgres/PgPool.h"

namespace hummbox::server::storage {

bool IsPostgresUrl(const std::string& url);
// The node's PostgreSQL pool for a PostgreSQL URL; none for any other. Throws StorageError.
std::shared_ptr<PgPool> OpenPgPool(const std::string& url, const PgPoolConfig& config);
// `pool` serves a PostgreSQL URL; without one the storage makes a pool of its own.
std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataFolder,
                                     std::shared_ptr<PgPool> pool = nullptr);
// The URL with any password replaced by "***", for log lines.
std::string RedactUrl(const std::string& url);

}  // namespace hummbox::server::storage
