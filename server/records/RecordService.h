// RecordService: each player's cloud records, a map of keys to JSON texts. Loads a set of keys,
// saves a map all or nothing; the player always comes from a checked session token, never from
// the request. The JSON text is stored exactly as sent (member order, number spelling, 64-bit
// integers). Everything is checked before storage is touched, so a refused request changes
// nothing. Knows nothing of HTTP.
//
// Needs: server/storage, server/common (ServiceError), nlohmann-json (to check records).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "server/common/ServiceError.h"
#include "server/storage/Storage.h"

namespace hummbox::server::records {

struct RecordLimits {
  std::size_t maxKeys = 32;                // keys in one load or save
  std::size_t maxKeyBytes = 64;            // a key: 1 to this many of A-Z a-z 0-9 _ - .
  std::size_t maxRecordBytes = 64 * 1024;  // one record's JSON text
  int maxDepth = 32;                       // nesting of arrays and objects in a record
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
};

}  // namespace hummbox::server::records
