/*
 * Decides who counts as a participant by looking for a player object on the client's peer entry,
 * and counts connected clients by that same test so both answers agree.
 */
#include "match/MatchRoster.h"

#include <algorithm>

#include "platform/net/NetCore.h"

namespace hummbox::match {

bool MatchRoster::HasPlayerObject(net::NetCore* net, net::ClientId clientId) {
  net::PeerInfo* peer = net ? net->Peer(clientId) : nullptr;
  return peer && peer->playerObject;
}

std::int32_t MatchRoster::CountConnectedWithPlayerObject(net::NetCore* net) {
  if (!net || !net->IsRunning()) return 0;
  const auto& ids = net->ConnectedIds();
  return static_cast<std::int32_t>(
      std::count_if(ids.begin(), ids.end(), [net](net::ClientId id) { return HasPlayerObject(net, id); }));
}

}  // namespace hummbox::match
