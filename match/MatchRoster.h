// MatchRoster: who takes part in a round, as the host's match managers count it: a connected
// client with a player object. One place for the controller and the voting manager.
//
// Needs: platform/net (NetCore).
#pragma once

#include <cstdint>

#include "platform/net/NetTypes.h"

namespace hummbox::net {
class NetCore;
}

namespace hummbox::match {

class MatchRoster {
 public:
  // False with no running network or no such peer.
  static bool HasPlayerObject(net::NetCore* net, net::ClientId clientId);
  // Connected clients with a player object; 0 with no running network.
  static std::int32_t CountConnectedWithPlayerObject(net::NetCore* net);
};

}  // namespace hummbox::match
