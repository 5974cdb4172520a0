// RecordService: each player's cloud records, a map of keys to JSON texts. Loads a set of keys,
// saves a map all or nothing; the player always comes from a checked session token, never from
// the request. The JSON text is stored exactly as sent (member order, number spelling, 64-bit
// integers); a text with a NUL byte is no JSON text and is refused. Everything is checked before
// storage is touched, so a refused request changes nothing. A player's records together stay
// within a quota (keys and bytes, checked in the save's own transaction), and a player's saves
// within a rate on this node. Knows nothing of HTTP.
//
// Needs: server/storage, server/common (ServiceError), server/auth (RateLimiter), nlohmann-json
// (to check records).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "server/auth/RateLimiter.h"
#include "server/common/ServiceError.h"
#include "server/storage/Storage.h"

namespace hummbox::server::records {

struct RecordLimits {
  std::size_t maxKeys = 32;                  // keys in one load or save
  std::size_t maxKeyBytes = 64;              // a key: 1 to this many of A-Z a-z 0-9 _ - .
  std::size_t maxRecordBytes = 64 * 1024;    // one record's JSON text
  int maxDepth = 32;                         // nesting of arrays and objects in a record
  std::size_t maxPlayerKeys = 64;            // records one player may keep
  std::size_t maxPlayerBytes = 1024 * 1024;  // bytes of JSON text one player may keep
  double savesPerMinute = 60;                // saves a player may make each minute on average; 0: no limit
  double saveBurst = 20;                     // saves a player may make at once
  bool Validate(std::string& error) const;
};

class RecordService {
 public:
  RecordService(storage::Storage& storage, RecordLimits limits = {});

  // The stored texts of the keys present; a duplicate key counts once.
  std::map<std::string, std::string> Load(const std::string& playerId, const std::vector<std::string>& keys);
  // Stores every record of the map, or none of them.
  void Save(const std::string& playerId, const std::map<std::string, std::string>& records);

  const RecordLimits& limits() const { return limits_; }
  // 400 with a short reason when the key breaks the rule.
  void CheckKey(const std::string& key) const;
  // 400 for no keys or more than the limit.
  void CheckCount(std::size_t count) const;

 private:
  storage::Storage& storage_;
  RecordLimits limits_;
  auth::RateLimiter saves_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace hummbox::server::records
