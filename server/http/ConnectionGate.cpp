/*
 * Counts open connections under one mutex, in all and per address; Admit hands out a Ticket whose
 * destructor calls Release, so a place comes back when its Ticket goes.
 */
#include "server/http/ConnectionGate.h"

namespace hummbox::server::http {

std::unique_ptr<ConnectionGate::Ticket> ConnectionGate::Admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  std::size_t& mine = perAddress_[address];
  if (total_ >= maxTotal_ || mine >= maxPerAddress_) {
    // The lookup above made a zero entry for a new address; erasing it keeps refused addresses
    // from filling the map.
    if (mine == 0) perAddress_.erase(address);
    return nullptr;
  }
  ++total_;
  ++mine;
  return std::make_unique<Ticket>(*this, address);
}

void ConnectionGate::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  --total_;
  if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
}

}  // namespace hummbox::server::http
