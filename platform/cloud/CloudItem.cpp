/*
 * Reads a record by parsing its text afresh on each call and then checking the kind of value, so
 * bad text shows up at the first read, not at construction. The typed readers all go through
 * AsJson, so invalid JSON fails the same way in each. RecordText goes the other way, from value to
 * stored text.
 */
#include "platform/cloud/CloudItem.h"

#include <limits>

#include "platform/cloud/CloudStore.h"
#include "platform/engine/Exceptions.h"

namespace hummbox::cloud {

nlohmann::ordered_json CloudItem::AsJson() const {
  // With exceptions off, bad text gives a discarded value instead of a throw from the parser.
  auto value = nlohmann::ordered_json::parse(text_, nullptr, false);
  if (value.is_discarded()) throw engine::InvalidDataException("The cloud record \"" + key_ + "\" is not valid JSON.");
  return value;
}

bool CloudItem::IsNull() const {
  return AsJson().is_null();
}

std::optional<nlohmann::ordered_json> CloudItem::AsObject() const {
  auto value = AsJson();
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) throw engine::InvalidDataException("The cloud record \"" + key_ + "\" is not an object.");
  return value;
}

std::optional<std::string> CloudItem::AsText() const {
  auto value = AsJson();
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw engine::InvalidDataException("The cloud record \"" + key_ + "\" is not a text.");
  return value.get<std::string>();
}

std::int32_t CloudItem::AsInt32() const {
  auto value = AsJson();
  bool fits = false;
  // Unsigned is tested first because is_number_integer is true for it too: 3000000000 is compared
  // as unsigned and refused, -5 takes the signed branch, and 3.0 is a float and fits neither.
  if (value.is_number_unsigned())
    fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  else if (value.is_number_integer())
    fits = value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
           value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!fits) throw engine::InvalidDataException("The cloud record \"" + key_ + "\" is not a 32-bit integer.");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::string RecordText(const std::string& key, const nlohmann::ordered_json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception&) {
    throw engine::ArgumentException("The record \"" + key + "\" holds text that is not UTF-8.");
  }
}

}  // namespace hummbox::cloud
