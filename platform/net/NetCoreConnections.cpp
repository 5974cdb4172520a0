// NetCore: queuing messages into frames and sending them, per connection and to all.
#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

void NetCore::Impl::Flush(Connection& conn) {
  if (conn.frame.size() == 0 || !transport) return;
  transport->Send(conn.handle, conn.frame.Take());
}

void NetCore::Impl::FlushAll() {
  for (auto& [h, conn] : conns) Flush(conn);
}

void NetCore::Impl::Queue(Connection& conn, Msg type, std::span<const std::uint8_t> body) {
  // Small messages share a packet; a large one leaves alone right away, keeping the order.
  if (conn.frame.size() > 0 && conn.frame.size() + body.size() + 16 > protocol::kBatchBytes) Flush(conn);
  protocol::AppendMessage(conn.frame, type, body);
  if (conn.frame.size() >= protocol::kBatchBytes) Flush(conn);
}

void NetCore::Impl::Broadcast(Msg type, std::span<const std::uint8_t> body, ClientId except) {
  for (auto& [h, conn] : conns)
    if (conn.approved && conn.id != except) Queue(conn, type, body);
}

Connection* NetCore::Impl::ConnOf(ClientId id) {
  for (auto& [h, conn] : conns)
    if (conn.approved && conn.id == id) return &conn;
  return nullptr;
}

}  // namespace hummbox::net
