// SignInFailure: the one mapping from a refused or failed sign-in request (an HTTP-like status,
// the server's code and short message) to SessionServiceException, shared by the HTTP and the
// in-process sign-in so both fail alike.
#pragma once

#include <exception>
#include <string>

namespace hummbox::sessions {

inline constexpr const char* kUnreachableMessage = "Could not reach the sign-in service.";

// status 0: the service could not be reached or did not answer in time.
std::exception_ptr SignInFailure(int status, const std::string& serverCode, const std::string& serverMessage);

}  // namespace hummbox::sessions
