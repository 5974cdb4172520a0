// CloudStore: the per-player cloud record store. The player is the signed-in account of the
// device's sign-in service (the server takes it from the session token, never from the call).
//
//   auto items = co_await store.LoadAsync({"PlayerWalletV1", "PlayerName"});  // only keys present
//   co_await store.SaveAsync({{"PlayerWalletV1", record}});                   // all or nothing
//
// Both calls answer on the device's loop and fail with the engine's exception kinds, messages
// safe to show: InvalidOperationException when not signed in or the session is no longer valid,
// ArgumentException when the server refuses the request (key, size, depth), IOException when
// the service cannot be reached or fails, InvalidDataException for an answer that makes no sense.
// No call is retried behind the caller's back. A save completes only once the records are
// committed; keys not in the map are left as they are.
//
// With GCC 12, build a set or map argument before the co_await: a braced list inside a co_await
// expression does not compile ("array used as initializer").
//
// Implementations: platform/cloud/HttpCloudStore (a hummbox-server), server/embedded's
// EmbeddedCloudStore (the same service library in-process, with test hooks).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/cloud/CloudItem.h"
#include "platform/engine/Task.h"

namespace hummbox::cloud {

using CloudItems = std::map<std::string, CloudItem>;

// A record's JSON text as the store keeps it; ArgumentException for a text that is not UTF-8.
std::string RecordText(const std::string& key, const nlohmann::ordered_json& value);

class CloudStore {
 public:
  virtual ~CloudStore() = default;
  // One request for all of `keys`; the answer holds only the keys that are stored.
  virtual engine::Task<CloudItems> LoadAsync(std::set<std::string> keys) = 0;
  // Each value is stored as its JSON text (ordered_json keeps member order; 64-bit integers stay exact).
  virtual engine::Task<void> SaveAsync(std::map<std::string, nlohmann::ordered_json> records) = 0;
};

}  // namespace hummbox::cloud
