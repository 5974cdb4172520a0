/*
 * Keeps the room failure codes, their wire names and player messages in one table, which the
 * lookups in both directions walk, and checks the form of room codes.
 */
#include "platform/sessions/RoomTypes.h"

#include <array>

namespace hummbox::sessions {
namespace {

struct ErrorText {
  RoomErrorCode code;
  const char* name;
  const char* message;
};

// Rows stand in enum order because TextOf's fallback indexes by enumerator value:
// ServiceUnavailable is 8 and must stay the ninth row.
constexpr std::array<ErrorText, 10> kErrors{{
    {RoomErrorCode::NotSignedIn, "not_signed_in", "You are not signed in."},
    {RoomErrorCode::RoomNotFound, "room_not_found", "Room not found."},
    {RoomErrorCode::RoomLocked, "room_locked", "Room is locked."},
    {RoomErrorCode::RoomFull, "room_full", "Room is full."},
    {RoomErrorCode::WrongPassword, "wrong_password", "Incorrect room password."},
    {RoomErrorCode::InvalidOptions, "invalid_options", "Invalid room options."},
    {RoomErrorCode::NotHost, "not_host", "Only the host can change the room."},
    {RoomErrorCode::RelayUnavailable, "relay_unavailable", "Could not connect to the relay."},
    {RoomErrorCode::ServiceUnavailable, "service_unavailable", "Room service unavailable."},
    {RoomErrorCode::RateLimited, "rate_limited", "Too many requests. Try again shortly."},
}};

const ErrorText& TextOf(RoomErrorCode code) {
  for (const auto& e : kErrors)
    if (e.code == code) return e;
  return kErrors[static_cast<std::size_t>(RoomErrorCode::ServiceUnavailable)];
}

}  // namespace

const char* RoomErrorName(RoomErrorCode code) {
  return TextOf(code).name;
}

const char* RoomErrorMessage(RoomErrorCode code) {
  return TextOf(code).message;
}

// The match is exact; an unknown or empty name gives nullopt, which lets RoomFailure fall back to
// the status.
std::optional<RoomErrorCode> RoomErrorFromName(std::string_view name) {
  for (const auto& e : kErrors)
    if (name == e.name) return e.code;
  return std::nullopt;
}

// Lower case is refused: "ABC234" passes, "abc234" and "ABC230" do not, the last for its 0.
bool IsRoomCode(std::string_view code) {
  if (code.size() != kRoomCodeLength) return false;
  for (char c : code)
    if (kRoomCodeAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace hummbox::sessions
