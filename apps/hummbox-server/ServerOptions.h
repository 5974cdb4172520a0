// ServerOptions: hummbox-server's settings from its flags, each also readable from an
// environment variable (a flag wins), checked before anything starts. Each flag is one row of
// the table in ServerOptions.cpp, so a new one is a field here and a row there.
//
// Needs: CLI11, which reads the table and writes the usage text.
#pragma once

#include <filesystem>
#include <string>

#include "server/auth/AuthService.h"
#include "server/auth/RateLimiter.h"
#include "server/http/ApiServer.h"
#include "server/records/RecordService.h"
#include "server/relay/Relay.h"
#include "server/rooms/RoomService.h"
#include "server/storage/postgres/PgPool.h"

namespace hummbox::server::app {

struct ServerOptions {
  http::ApiConfig api;                                // address, port, threads, limits, TLS
  std::filesystem::path dataFolder = "hummbox-data";  // the SQLite file and the token key live here
  std::string storageUrl;                             // empty: SQLite in the data folder
  int storageConnections = 0;                         // PostgreSQL connections; 0: one per thread
  auth::RateLimitConfig signInRate;                   // sign-ins per client address
  std::int64_t tokenLifetimeSeconds = 3600;           // session token lifetime
  std::filesystem::path tokenKeyFile;                 // empty: token.key in the data folder
  records::RecordLimits recordLimits;                 // what a record request may hold
  rooms::RoomServiceConfig rooms{.node = ""};  // node name (empty: HOST:RELAY-PORT, or HOST:HTTP-PORT) and room limits
  auth::RateLimitConfig roomRate{120, 40};     // room calls per client address
  int relayPort = -1;                          // the relay's UDP port; -1: no relay, 0: a free one
  relay::RelayConfig relay;                    // the relay's limits (its address is the API's)
  std::filesystem::path webFolder;             // served under /sounds/; empty: none
  // Limits of the services and the database.
  storage::PgPoolConfig database;               // PostgreSQL time-outs (connections: storageConnections)
  std::int64_t sessionLifetimeSeconds = 86400;  // how long refreshes carry one sign-in on
  bool help = false;
};

// False with a message (usage errors) when the flags or the environment are not usable.
bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error);
// The usage text, one entry per flag.
std::string ServerUsage();

}  // namespace hummbox::server::app
