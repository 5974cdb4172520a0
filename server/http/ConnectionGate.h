// ConnectionGate: how many connections the server holds, in all and per client address; a
// connection past either cap is not admitted. A Ticket holds one place until it goes.
//
// Needs: nothing.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hummbox::server::http {

class ConnectionGate {
 public:
  ConnectionGate(std::size_t maxTotal, std::size_t maxPerAddress)
      : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}

  class Ticket {
   public:
    Ticket(ConnectionGate& gate, std::string address) : gate_(gate), address_(std::move(address)) {}
    ~Ticket() { gate_.Release(address_); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

   private:
    ConnectionGate& gate_;
    std::string address_;
  };

  // A place for a connection from `address`; none when a cap is reached.
  std::unique_ptr<Ticket> Admit(const std::string& address);

 private:
  void Release(const std::string& address);

  const std::size_t maxTotal_, maxPerAddress_;
  std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<std::string, std::size_t> perAddress_;
};

}  // namespace hummbox::server::http
