// ServiceError: a request a service refuses, with the answer's status, a short code and a message
// safe to show to a player (never a secret, never a stored value).
#pragma once

#include <stdexcept>
#include <string>

namespace hummbox::server {

enum class ServiceStatus {
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  Conflict = 409,
  PayloadTooLarge = 413,
  TooManyRequests = 429,
  Unavailable = 503,
};

class ServiceError : public std::runtime_error {
 public:
  ServiceError(ServiceStatus status, std::string code, const std::string& message)
      : std::runtime_error(message), status_(status), code_(std::move(code)) {}
  ServiceStatus status() const { return status_; }
  int httpStatus() const { return static_cast<int>(status_); }
  const std::string& code() const { return code_; }

 private:
  ServiceStatus status_;
  std::string code_;
};

}  // namespace hummbox::server
