/*
 * Derives session keys for each direction from one libsodium key pair, made at construction and
 * only read afterwards.
 */
#include "platform/net/KeyExchange.h"

#include <sodium.h>

#include <stdexcept>

namespace hummbox::net {

KeyExchange::KeyExchange() {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start.");
  crypto_kx_keypair(public_.data(), secret_.data());
}

std::optional<SessionKeys> KeyExchange::ClientKeys(const PublicKey& host) const {
  SessionKeys k;
  if (crypto_kx_client_session_keys(k.receive.data(), k.send.data(), public_.data(), secret_.data(), host.data()) != 0)
    return std::nullopt;
  return k;
}

std::optional<SessionKeys> KeyExchange::HostKeys(const PublicKey& client) const {
  SessionKeys k;
  // The roles must be opposite: the server call's receive key equals the client call's send key.
  if (crypto_kx_server_session_keys(k.receive.data(), k.send.data(), public_.data(), secret_.data(), client.data()) !=
      0)
    return std::nullopt;
  return k;
}

}  // namespace hummbox::net
