// Crypto: the few primitives the services need, on OpenSSL's libcrypto: random ids, SHA-256,
// HMAC-SHA-256 and a comparison that takes the same time wherever two texts differ.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hummbox::server::crypto {

// `bytes` random bytes from the system's generator as lower-case hex.
std::string RandomHex(std::size_t bytes);
std::string Sha256Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view data);
bool ConstantTimeEquals(std::string_view a, std::string_view b);
bool IsLowerHex(std::string_view s, std::size_t length);

}  // namespace hummbox::server::crypto
