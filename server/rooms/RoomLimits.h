// RoomLimits: what a room request may hold, and the checks that refuse the rest with
// InvalidOptions before anything is stored. Texts must be well-formed UTF-8 without control
// characters; indexed slots take public properties only, one property per slot.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/sessions/RoomTypes.h"

namespace hummbox::server::rooms {

struct RoomLimits {
  std::size_t maxNameBytes = 64;     // a room name: 1 to this many bytes
  std::size_t maxProperties = 10;    // room properties, and properties of one player entry
  std::size_t maxKeyBytes = 64;      // a property key: 1 to this many bytes
  std::size_t maxValueBytes = 256;   // a property or filter value
  std::size_t minPasswordChars = 8;  // a room password, in characters
  std::size_t maxPasswordChars = 64;
  std::size_t maxFilters = 16;   // filters of one search
  double maxSearchSeconds = 10;  // the longest search time-out a quick match may ask for
  bool Validate(std::string& error) const;

  // Each throws RoomError(InvalidOptions).
  void CheckCreate(const sessions::RoomCreateOptions& options) const;
  void CheckJoin(const sessions::RoomJoinOptions& options) const;
  void CheckFilters(const std::vector<sessions::RoomFilter>& filters) const;
  void CheckMatch(const sessions::QuickMatchOptions& options) const;
  void CheckRoomProperties(const std::map<std::string, sessions::RoomProperty>& properties) const;
};

// Well-formed UTF-8 without control characters; `chars` gets the number of code points.
bool IsPlainText(const std::string& text, std::size_t& chars);

}  // namespace hummbox::server::rooms
