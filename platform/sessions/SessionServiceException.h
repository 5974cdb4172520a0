// SessionServiceException: the session service's own failure kind (sign-in, account name, and
// the room operations that come later), with a short code beside the player-safe message.
#pragma once

#include <string>

#include "platform/engine/Exceptions.h"

namespace hummbox::sessions {

class SessionServiceException : public engine::Exception {
 public:
  // Codes: "network" (unreachable, timed out), "services" (start-up), "invalid_name",
  // "unauthorized", "rate_limited", "server" (the service failed), "invalid_answer".
  SessionServiceException(std::string code, const std::string& message)
      : engine::Exception(message), code_(std::move(code)) {}
  const char* KindName() const noexcept override { return "SessionServiceException"; }
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

}  // namespace hummbox::sessions
