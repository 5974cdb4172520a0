/*
 * Chooses a storage engine by the URL's prefix and masks passwords in URLs meant for logging.
 */
#include "server/storage/OpenStorage.h"

#include "server/storage/postgres/PostgresStorage.h"
#include "server/storage/sqlite/SqliteStorage.h"

namespace hummbox::server::storage {

bool IsPostgresUrl(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::shared_ptr<PgPool> OpenPgPool(const std::string& url, const PgPoolConfig& config) {
  if (!IsPostgresUrl(url)) return nullptr;
  return std::make_shared<PgPool>(url, config);
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataFolder,
                                     std::shared_ptr<PgPool> pool) {
  if (IsPostgresUrl(url)) return std::make_unique<PostgresStorage>(pool ? pool : OpenPgPool(url, {}));
  // Tested before the prefix branch, which would turn a bare "sqlite:" into an empty path.
  if (url.empty() || url == "sqlite:") return std::make_unique<SqliteStorage>(dataFolder / "hummbox.db");
  // Seven is the length of "sqlite:", so "sqlite::memory:" leaves ":memory:".
  if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStorage>(url.substr(7));
  throw StorageError("Unknown storage URL scheme (use sqlite: or postgresql://).");
}

std::string RedactUrl(const std::string& url) {
  std::string out = url;
  // A password can stand in the query ("?password=...") ...
  if (auto q = out.find("password="); q != std::string::npos) {
    auto end = out.find('&', q);
    out.replace(q + 9, (end == std::string::npos ? out.size() : end) - q - 9, "***");
  }
  // ... or before the host ("user:password@host").
  auto scheme = out.find("://");
  if (scheme == std::string::npos) return out;
  auto at = out.find('@', scheme + 3);
  auto colon = out.find(':', scheme + 3);
  if (at != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  return out;
}

}  // namespace hummbox::server::storage
