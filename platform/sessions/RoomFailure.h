// RoomFailure: the one mapping from a refused or failed room request (an HTTP-like status and
// the service's code) to SessionServiceException with the room code and its player-safe message
// (RoomTypes), shared by the HTTP and the in-process room clients so both fail alike. The
// service's own text is never passed on: the player sees only the table's messages.
#pragma once

#include <exception>
#include <string>

#include "platform/sessions/RoomTypes.h"

namespace hummbox::sessions {

// status 0: the service could not be reached or did not answer in time.
std::exception_ptr RoomFailure(int status, const std::string& serverCode, const std::string& serverMessage);
std::exception_ptr RoomFailure(RoomErrorCode code);

}  // namespace hummbox::sessions
