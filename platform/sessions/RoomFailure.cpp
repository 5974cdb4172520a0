/*
 * Turns a room error code, or a status with the service's code, into an exception_ptr that callers
 * can rethrow.
 */
#include "platform/sessions/RoomFailure.h"

#include "platform/sessions/SessionServiceException.h"

namespace hummbox::sessions {

std::exception_ptr RoomFailure(RoomErrorCode code) {
  return std::make_exception_ptr(SessionServiceException(RoomErrorName(code), RoomErrorMessage(code)));
}

std::exception_ptr RoomFailure(int status, const std::string& serverCode, const std::string&) {
  if (status == 0) return RoomFailure(RoomErrorCode::ServiceUnavailable);
  // A known service code wins over the status: 400 with "room_full" gives RoomFull, while 400 with
  // an unknown code falls through to InvalidOptions.
  if (auto code = RoomErrorFromName(serverCode)) return RoomFailure(*code);
  if (status == 401) return RoomFailure(RoomErrorCode::NotSignedIn);
  if (status == 429) return RoomFailure(RoomErrorCode::RateLimited);
  if (status == 400) return RoomFailure(RoomErrorCode::InvalidOptions);
  return RoomFailure(RoomErrorCode::ServiceUnavailable);
}

}  // namespace hummbox::sessions
