// RoomHeartbeat: a node's beat in the room directory, on a thread of its own — RoomService's
// Heartbeat at once and then every `heartbeatSeconds` of its config until stopped, so the
// directory hears from this node while it lives and the rooms of nodes that died go. What a
// beat finds is told through Events (on the beat's thread); a failed beat is tried again on the
// next one.
//
// Needs: server/rooms (RoomService).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/rooms/RoomService.h"

namespace hummbox::server::rooms {

class RoomHeartbeat {
 public:
  struct Events {
    std::function<void(int dropped)> dropped;             // a beat dropped rooms of silent nodes
    std::function<void(const std::string& why)> failed;  // a beat could not reach the directory
  };

  explicit RoomHeartbeat(RoomService& rooms, Events events = {});
  ~RoomHeartbeat();
  RoomHeartbeat(const RoomHeartbeat&) = delete;
  RoomHeartbeat& operator=(const RoomHeartbeat&) = delete;

  // Ends the beats (the one under way finishes first); the destructor does it too.
  void Stop();

 private:
  void Run();

  RoomService& rooms_;
  Events events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace hummbox::server::rooms
