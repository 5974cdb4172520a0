// RoomError: a room request the service refuses, as one of the room error codes with its
// player-safe message (RoomTypes) and the answer's status.
#pragma once

#include "platform/sessions/RoomTypes.h"
#include "server/common/ServiceError.h"

namespace hummbox::server::rooms {

class RoomError : public ServiceError {
 public:
  explicit RoomError(sessions::RoomErrorCode kind)
      : ServiceError(StatusOf(kind), sessions::RoomErrorName(kind), sessions::RoomErrorMessage(kind)), kind_(kind) {}
  sessions::RoomErrorCode kind() const { return kind_; }

  static ServiceStatus StatusOf(sessions::RoomErrorCode kind) {
    using K = sessions::RoomErrorCode;
    switch (kind) {
      case K::NotSignedIn:
        return ServiceStatus::Unauthorized;
      case K::RoomNotFound:
        return ServiceStatus::NotFound;
      case K::RoomLocked:
      case K::RoomFull:
        return ServiceStatus::Conflict;
      case K::WrongPassword:
      case K::NotHost:
        return ServiceStatus::Forbidden;
      case K::InvalidOptions:
        return ServiceStatus::BadRequest;
      case K::RateLimited:
        return ServiceStatus::TooManyRequests;
      case K::RelayUnavailable:
      case K::ServiceUnavailable:
        break;
    }
    return ServiceStatus::Unavailable;
  }

 private:
  sessions::RoomErrorCode kind_;
};

}  // namespace hummbox::server::rooms
