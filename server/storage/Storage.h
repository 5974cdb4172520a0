// Storage: where the services keep players and their records. One interface, two engines
// (sqlite/ for one node, postgres/ for several nodes sharing one database), both held to one
// shared test suite. Every call is safe from several threads; a failure of the database itself
// is a StorageError, which the services answer as "unavailable" and never as success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hummbox::server::storage {

class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one player's records may hold together.
struct RecordQuota {
  std::size_t maxKeys = SIZE_MAX;
  std::size_t maxBytes = SIZE_MAX;  // of the JSON texts
};

struct PlayerRow {
  std::string playerId;
  std::optional<std::string> name;  // none until the player sets one
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The player whose device credential has this hash, or none.
  virtual std::optional<PlayerRow> FindPlayerByCredential(const std::string& credentialHash) = 0;
  virtual std::optional<PlayerRow> FindPlayer(const std::string& playerId) = 0;
  // Adds a player; false when the id or the credential hash is taken already.
  virtual bool AddPlayer(const std::string& playerId, const std::string& credentialHash, std::int64_t createdUnix) = 0;
  // False when there is no such player.
  virtual bool SetPlayerName(const std::string& playerId, const std::string& name) = 0;

  // The stored JSON texts of those `keys` the player has; absent keys are left out.
  virtual std::map<std::string, std::string> LoadRecords(const std::string& playerId,
                                                         const std::vector<std::string>& keys) = 0;
  // Replaces every record in the map, all or nothing; other keys stay. When it returns the save
  // outlives a crash of the server process; whether it outlives a crash of the machine is the
  // engine's to say (PostgreSQL: yes, with its default synchronous_commit; SQLite: see there).
  // False, with nothing stored, when the player's records would then pass the quota.
  virtual bool SaveRecords(const std::string& playerId, const std::map<std::string, std::string>& records,
                           const RecordQuota& quota = {}) = 0;

  // Writes out what is buffered (at shutdown).
  virtual void Flush() {}
  // "sqlite" or "postgresql", for the start-up log line.
  virtual std::string EngineName() const = 0;
};

}  // namespace hummbox::server::storage
