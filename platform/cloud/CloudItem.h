// CloudItem: one stored record of the cloud store, as the JSON text the server keeps, with the
// readers the game uses. A reader that meets the wrong kind of value fails with
// InvalidDataException naming the key, never with a guess.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hummbox::cloud {

class CloudItem {
 public:
  CloudItem(std::string key, std::string jsonText) : key_(std::move(key)), text_(std::move(jsonText)) {}

  const std::string& Key() const { return key_; }
  // The record exactly as stored.
  const std::string& JsonText() const { return text_; }
  bool IsNull() const;
  // The value parsed with member order kept; InvalidDataException when the text is not JSON.
  nlohmann::ordered_json AsJson() const;
  // An object; none for null; InvalidDataException for any other value.
  std::optional<nlohmann::ordered_json> AsObject() const;
  // A string's value; none for null; InvalidDataException for any other value.
  std::optional<std::string> AsText() const;
  // A JSON integer from -2^31 to 2^31-1; InvalidDataException for null, a fraction, a string or
  // a number out of range.
  std::int32_t AsInt32() const;

 private:
  std::string key_;
  std::string text_;
};

}  // namespace hummbox::cloud
