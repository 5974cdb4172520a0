/*
 * Picks an exception by status and returns it unthrown, so the caller chooses when to rethrow; a
 * status without a case of its own, such as 503, becomes an IOException that names the number.
 */
#include "platform/cloud/CloudFailure.h"

#include "platform/engine/Exceptions.h"

namespace hummbox::cloud {

std::exception_ptr CloudFailure(int status, const std::string& serverMessage) {
  using namespace engine;
  if (status == 0) return std::make_exception_ptr(IOException("Could not reach the cloud save service."));
  if (status == 401)
    return std::make_exception_ptr(InvalidOperationException("The session is not valid. Sign in again."));
  // Only these refusals pass on the server's own words.
  if (status == 400 || status == 413)
    return std::make_exception_ptr(
        ArgumentException(serverMessage.empty() ? "The cloud save service refused the request." : serverMessage));
  if (status == 429) return std::make_exception_ptr(IOException("The cloud save service is busy. Try again later."));
  return std::make_exception_ptr(IOException("The cloud save service failed (HTTP " + std::to_string(status) + ")."));
}

}  // namespace hummbox::cloud
