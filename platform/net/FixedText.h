// FixedText: a short text of at most 61 UTF-8 bytes that travels as a length byte and its bytes.
// Longer input is cut at the last whole character that fits; bytes that are not UTF-8 become '?'
// so that every FixedText holds valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hummbox::net {

class FixedText {
 public:
  static constexpr std::size_t kCapacity = 61;

  FixedText() = default;
  FixedText(std::string_view utf8);  // NOLINT: converts like a string
  FixedText(const char* utf8) : FixedText(std::string_view(utf8)) {}
  FixedText(const std::string& utf8) : FixedText(std::string_view(utf8)) {}

  // True when `utf8` is valid UTF-8 of at most kCapacity bytes (kept as it is).
  static bool Fits(std::string_view utf8);

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  operator std::string_view() const { return text_; }

  friend bool operator==(const FixedText&, const FixedText&) = default;

 private:
  std::string text_;
};

}  // namespace hummbox::net
