/*
 * Loads and saves JSON texts per player, checking limits before the storage call. Both paths check
 * the number of keys and then each key; a save also checks each text's size, content and depth,
 * then the save rate, and hands the quota to storage, which answers false when it would be passed.
 * Refusals leave as ServiceError.
 */
#include "server/records/RecordService.h"

#include <algorithm>

#include "server/records/JsonCheck.h"

namespace hummbox::server::records {
namespace {

ServiceError Bad(const std::string& message) {
  return ServiceError(ServiceStatus::BadRequest, "invalid_record", message);
}

}  // namespace

// The player's byte quota may not be below one record's limit, or a record within its own limit
// could never be saved. error is written only when the result is false.
bool RecordLimits::Validate(std::string& error) const {
  if (maxKeys < 1 || maxKeys > 1000)
    error = "the key count limit must be 1 to 1000";
  else if (maxKeyBytes < 1 || maxKeyBytes > 256)
    error = "the key length limit must be 1 to 256";
  else if (maxRecordBytes < 16 || maxRecordBytes > 16 * 1024 * 1024)
    error = "the record size limit must be 16 B to 16 MiB";
  else if (maxDepth < 1 || maxDepth > 256)
    error = "the JSON depth limit must be 1 to 256";
  else if (maxPlayerKeys < 1 || maxPlayerKeys > 100000)
    error = "the records per player must be 1 to 100000";
  else if (maxPlayerBytes < maxRecordBytes || maxPlayerBytes > (std::size_t{1} << 40))
    error = "the bytes per player must be at least one record's size, and at most 1 TiB";
  else if (savesPerMinute < 0 || (savesPerMinute > 0 && saveBurst < 1))
    error = "the save rate must be 0 (off) or more, with a burst of at least 1";
  else
    return true;
  return false;
}

RecordService::RecordService(storage::Storage& storage, RecordLimits limits)
    : storage_(storage), limits_(limits), saves_({limits.savesPerMinute, limits.saveBurst}) {}

void RecordService::CheckKey(const std::string& key) const {
  if (key.empty() || key.size() > limits_.maxKeyBytes)
    throw Bad("A record key must be 1 to " + std::to_string(limits_.maxKeyBytes) + " characters.");
  // Spelled out as ASCII ranges, so the locale plays no part and a byte is a character in the
  // length limit above.
  bool ok = std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
  if (!ok) throw Bad("A record key may hold only letters, digits, '_', '-' and '.'.");
}

void RecordService::CheckCount(std::size_t count) const {
  if (count == 0) throw Bad("Name at least one record key.");
  if (count > limits_.maxKeys)
    throw Bad("Too many record keys in one request (at most " + std::to_string(limits_.maxKeys) + ").");
}

std::map<std::string, std::string> RecordService::Load(const std::string& playerId,
                                                       const std::vector<std::string>& keys) {
  // Counts the keys as sent, before duplicates go: with a limit of 32, 33 copies of one key are
  // refused.
  CheckCount(keys.size());
  for (const auto& key : keys) CheckKey(key);
  std::vector<std::string> unique = keys;
  // std::unique drops only equal neighbours, hence the sort: b, a, b becomes a, b.
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  return storage_.LoadRecords(playerId, unique);
}

void RecordService::Save(const std::string& playerId, const std::map<std::string, std::string>& records) {
  CheckCount(records.size());
  for (const auto& [key, text] : records) {
    CheckKey(key);
    // The size comes first so that a text over the limit is not scanned or parsed.
    if (text.size() > limits_.maxRecordBytes)
      throw ServiceError(
          ServiceStatus::PayloadTooLarge, "record_too_large",
          "The record \"" + key + "\" is larger than " + std::to_string(limits_.maxRecordBytes) + " bytes.");
    // The JSON parser would stop at a NUL and take what comes before it for the whole text.
    if (text.find('\0') != std::string::npos || !IsJsonWithin(text, limits_.maxDepth))
      throw Bad("The record \"" + key + "\" is not JSON, or is nested deeper than " + std::to_string(limits_.maxDepth) +
                ".");
  }
  // Asked after the checks, so a save refused by them uses none of the rate; one refused below for
  // its quota has used it.
  if (!saves_.Allow(playerId, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()))
    throw ServiceError(ServiceStatus::TooManyRequests, "rate_limited", "Too many saves. Try again in a minute.");
  if (!storage_.SaveRecords(playerId, records, {limits_.maxPlayerKeys, limits_.maxPlayerBytes}))
    throw ServiceError(ServiceStatus::PayloadTooLarge, "quota_exceeded",
                       "The player's records would pass their quota of " + std::to_string(limits_.maxPlayerKeys) +
                           " keys and " + std::to_string(limits_.maxPlayerBytes) + " bytes.");
}

}  // namespace hummbox::server::records
