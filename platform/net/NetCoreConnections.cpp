// NetCore: queuing messages into frames and sending them, per connection and to all, on the
// game's lane or the bulk lane (each lane keeps its own order).
#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

void NetCore::Impl::Flush(Connection& conn, Lane lane) {
  ByteWriter& frame = lane == Lane::Bulk ? conn.bulkFrame : conn.frame;
  if (frame.size() == 0 || !transport) return;
  if (lane == Lane::Bulk)
    transport->SendBulk(conn.handle, frame.Take());
  else
    transport->Send(conn.handle, frame.Take());
}

void NetCore::Impl::FlushToAll(Lane lane) {
  ByteWriter& frame = lane == Lane::Bulk ? allBulkFrame : allFrame;
  if (frame.size() == 0 || !transport) return;
  if (lane == Lane::Bulk)
    transport->SendBulkToAll(frame.Take());
  else
    transport->SendToAll(frame.Take());
}

void NetCore::Impl::FlushAll() {
  for (Lane lane : {Lane::Game, Lane::Bulk}) {
    FlushToAll(lane);
    for (auto& [h, conn] : conns) Flush(conn, lane);
  }
}

namespace {

// Small messages share a packet; a large one leaves alone right away, keeping the order.
template <class Send>
void Append(ByteWriter& frame, Msg type, std::span<const std::uint8_t> body, Send send) {
  if (frame.size() > 0 && frame.size() + body.size() + 16 > protocol::kBatchBytes) send();
  protocol::AppendMessage(frame, type, body);
  if (frame.size() >= protocol::kBatchBytes) send();
}

}  // namespace

void NetCore::Impl::Queue(Connection& conn, Msg type, std::span<const std::uint8_t> body, Lane lane) {
  FlushToAll(lane);  // what went to all before comes first
  Append(lane == Lane::Bulk ? conn.bulkFrame : conn.frame, type, body, [&] { Flush(conn, lane); });
}

void NetCore::Impl::Broadcast(Msg type, std::span<const std::uint8_t> body, ClientId except, Lane lane) {
  // One packet for all only when it is exactly the transport's set: every connection approved,
  // none left out. Otherwise each connection gets its copy.
  bool toAll = c.server_ && !conns.empty() && std::all_of(conns.begin(), conns.end(), [&](auto& e) {
                 return e.second.approved && e.second.id != except;
               });
  if (!toAll) {
    for (auto& [h, conn] : conns)
      if (conn.approved && conn.id != except) Queue(conn, type, body, lane);
    return;
  }
  for (auto& [h, conn] : conns) Flush(conn, lane);  // what each was sent before comes first
  Append(lane == Lane::Bulk ? allBulkFrame : allFrame, type, body, [&] { FlushToAll(lane); });
}

Connection* NetCore::Impl::ConnOf(ClientId id) {
  for (auto& [h, conn] : conns)
    if (conn.approved && conn.id == id) return &conn;
  return nullptr;
}

}  // namespace hummbox::net
