// KeyExchange: how the two ends of a connection agree on its packet keys without sending them:
// each side has an X25519 key pair (libsodium's key exchange), swaps only the public halves, and
// derives the same pair of session keys (one per direction). The host keeps one pair for its
// run; a client makes a new one per connection, so every connection has keys of its own.
//
// Someone who reads the exchange learns nothing they can seal with. It does not prove who the
// host is: a join token from the room service that carries the keys (or the host's public key)
// replaces or backs this exchange later, behind the same SessionKeys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/net/PacketSeal.h"

namespace hummbox::net {

using PublicKey = std::array<std::uint8_t, 32>;

class KeyExchange {
 public:
  KeyExchange();  // a fresh key pair

  const PublicKey& Public() const { return public_; }
  // The keys of the client end, given the host's public key; none for a degenerate key.
  std::optional<SessionKeys> ClientKeys(const PublicKey& host) const;
  // The keys of the host end for a client with `client` as its public key.
  std::optional<SessionKeys> HostKeys(const PublicKey& client) const;

 private:
  PublicKey public_{};
  std::array<std::uint8_t, 32> secret_{};
};

}  // namespace hummbox::net
