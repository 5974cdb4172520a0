/*
 * Picks the exception's code and message by status first, looking at the server's code only for
 * 400.
 */
#include "platform/sessions/SignInFailure.h"

#include "platform/sessions/SessionServiceException.h"

namespace hummbox::sessions {

std::exception_ptr SignInFailure(int status, const std::string& serverCode, const std::string& serverMessage) {
  auto fail = [](std::string code, const std::string& message) {
    return std::make_exception_ptr(SessionServiceException(std::move(code), message));
  };
  if (status == 0) return fail("network", kUnreachableMessage);
  if (status == 401) return fail("unauthorized", "The session is not valid. Sign in again.");
  if (status == 429) return fail("rate_limited", "Too many sign-ins from this address. Try again in a minute.");
  // Must come before the general 400 case, which would otherwise answer with "invalid_request".
  if (status == 400 && serverCode == "invalid_name") return fail("invalid_name", "Invalid player name.");
  if (status == 400)
    return fail("invalid_request", serverMessage.empty() ? "The sign-in service refused the request." : serverMessage);
  // Takes the statuses not matched above: 503 gives "The sign-in service failed (HTTP 503)."
  return fail("server", "The sign-in service failed (HTTP " + std::to_string(status) + ").");
}

}  // namespace hummbox::sessions
