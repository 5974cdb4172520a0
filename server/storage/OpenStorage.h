// OpenStorage: the storage engine a storage URL names.
//   ""  or "sqlite:"        SQLite, hummbox.db in the data folder
//   "sqlite:PATH"           SQLite, that file
//   "sqlite::memory:"       SQLite in memory (tests, one process only)
//   "postgresql://..."      PostgreSQL (libpq connection URL; "postgres://" too)
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/storage/Storage.h"

namespace hummbox::server::storage {

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataFolder,
                                     int connections = 4);
// The URL with any password replaced by "***", for log lines.
std::string RedactUrl(const std::string& url);

}  // namespace hummbox::server::storage
