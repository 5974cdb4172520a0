/*
 * Runs the beat on its own thread, sleeping on a condition variable between beats so that Stop can
 * cut the wait short.
 */
#include "server/rooms/RoomHeartbeat.h"

#include <chrono>
#include <exception>

namespace hummbox::server::rooms {

// The thread starts here, so thread_ must stay the last member: Run uses the mutex, condition and
// flag at once.
RoomHeartbeat::RoomHeartbeat(RoomService& rooms, Events events)
    : rooms_(rooms), events_(std::move(events)), thread_([this] { Run(); }) {}

RoomHeartbeat::~RoomHeartbeat() {
  Stop();
}

void RoomHeartbeat::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RoomHeartbeat::Run() {
  // Held during the beat and released only while waiting, so Stop blocks until a beat under way
  // ends and must not be called from an Events callback.
  std::unique_lock lock(mutex_);
  do {
    try {
      if (int gone = rooms_.Heartbeat(); gone && events_.dropped) events_.dropped(gone);
    } catch (const std::exception& e) {
      if (events_.failed) events_.failed(e.what());
    }
  } while (!wake_.wait_for(lock, std::chrono::duration<double>(rooms_.config().heartbeatSeconds),
                           [&] { return stop_; }));
}

}  // namespace hummbox::server::rooms
