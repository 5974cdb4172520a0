/*
 * Checks room requests against configured limits before they are acted on. Validate tests the
 * limits themselves and reports a reason, while the Check methods test a request and throw
 * RoomError with InvalidOptions at the first breach. Text in requests passes through IsPlainText,
 * which decodes UTF-8 by hand and also counts characters, since names, keys and values are limited
 * in bytes but passwords in characters.
 */
#include "server/rooms/RoomLimits.h"

#include <cmath>
#include <set>

#include "server/rooms/RoomError.h"

namespace hummbox::server::rooms {
namespace {

using sessions::RoomErrorCode;

[[noreturn]] void Invalid() {
  throw RoomError(RoomErrorCode::InvalidOptions);
}

void CheckText(const std::string& text, std::size_t minBytes, std::size_t maxBytes) {
  std::size_t chars = 0;
  if (text.size() < minBytes || text.size() > maxBytes || !IsPlainText(text, chars)) Invalid();
}

template <class Map>
void CheckEntries(const Map& properties, const RoomLimits& limits) {
  if (properties.size() > limits.maxProperties) Invalid();
  for (const auto& [key, p] : properties) {
    CheckText(key, 1, limits.maxKeyBytes);
    CheckText(p.value, 0, limits.maxValueBytes);
  }
}

}  // namespace

// True for well-formed UTF-8 without control characters; empty text passes with 0 chars. The count
// is complete only when the result is true.
bool IsPlainText(const std::string& text, std::size_t& chars) {
  chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a character.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // Refuses a sequence cut off by the end: a lead byte at 1 in 3 bytes that needs 2 more gives 3
    // >= 3. For a single byte the added 1 keeps the test from firing.
    if (extra < 0 || i + extra >= text.size() + (extra == 0)) return false;
    // Keeps the lead byte's payload bits. For C3 A9 that is 3, and the next byte makes it 3 * 64 +
    // 0x29 = 0xE9.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses longer encodings than needed (C0 80 decodes to 0, below 0x80), surrogates and values
    // past Unicode's end.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += extra + 1;
  }
  return true;
}

// The search limit is tested as a negated range so that NaN fails too.
bool RoomLimits::Validate(std::string& error) const {
  if (maxNameBytes < 1 || maxNameBytes > 1024)
    error = "the room name limit must be 1 to 1024 bytes";
  else if (maxProperties > 64 || maxKeyBytes < 1 || maxKeyBytes > 1024 || maxValueBytes > 4096)
    error = "the property limits must be at most 64 properties, keys of 1 to 1024 and values of 4096 bytes";
  else if (minPasswordChars < 1 || maxPasswordChars < minPasswordChars || maxPasswordChars > 1024)
    error = "the password limits must be 1 <= min <= max <= 1024";
  else if (maxFilters < 1 || maxFilters > 256)
    error = "the filter limit must be 1 to 256";
  else if (!(maxSearchSeconds >= 0 && maxSearchSeconds <= 60))
    error = "the search time-out limit must be 0 to 60 s";
  else
    return true;
  return false;
}

void RoomLimits::CheckRoomProperties(const std::map<std::string, sessions::RoomProperty>& properties) const {
  CheckEntries(properties, *this);
  // Each index slot may be used by one property at most; insert reports a repeat through second.
  std::set<sessions::IndexSlot> slots;
  for (const auto& [key, p] : properties) {
    if (p.slot == sessions::IndexSlot::None) continue;
    // An indexed value can be searched for, so it cannot be anything but public.
    if (p.visibility != sessions::Visibility::Public || !slots.insert(p.slot).second) Invalid();
  }
}

void RoomLimits::CheckCreate(const sessions::RoomCreateOptions& o) const {
  if (o.maxPlayers < 2 || o.maxPlayers > 4) Invalid();
  CheckText(o.name, 1, maxNameBytes);
  CheckRoomProperties(o.properties);
  CheckEntries(o.playerProperties, *this);
  if (o.password) {
    std::size_t chars = 0;
    if (!IsPlainText(*o.password, chars) || chars < minPasswordChars || chars > maxPasswordChars) Invalid();
  }
}

// Has no minimum password length, unlike CheckCreate.
void RoomLimits::CheckJoin(const sessions::RoomJoinOptions& o) const {
  CheckEntries(o.playerProperties, *this);
  std::size_t chars = 0;
  if (o.password && (!IsPlainText(*o.password, chars) || chars > maxPasswordChars)) Invalid();
}

void RoomLimits::CheckFilters(const std::vector<sessions::RoomFilter>& filters) const {
  if (filters.size() > maxFilters) Invalid();
  for (const auto& f : filters) {
    if (f.field == sessions::FilterField::AvailableSlots) {
      // A small decimal number, nothing else.
      if (f.value.empty() || f.value.size() > 3) Invalid();
      for (char c : f.value)
        if (c < '0' || c > '9') Invalid();
    } else {
      CheckText(f.value, 0, maxValueBytes);
    }
  }
}

void RoomLimits::CheckMatch(const sessions::QuickMatchOptions& o) const {
  CheckFilters(o.filters);
  // NaN would slip past both comparisons, hence the isfinite test.
  if (!std::isfinite(o.timeoutSeconds) || o.timeoutSeconds < 0 || o.timeoutSeconds > maxSearchSeconds) Invalid();
}

}  // namespace hummbox::server::rooms
