// CloudFailure: the one mapping from a refused or failed record request (an HTTP-like status and
// the server's short message) to the exception the game sees, shared by the HTTP and the
// in-process stores so that both fail alike.
#pragma once

#include <exception>
#include <string>

namespace hummbox::cloud {

// status 0: the service could not be reached (or did not answer in time).
std::exception_ptr CloudFailure(int status, const std::string& serverMessage);

}  // namespace hummbox::cloud
