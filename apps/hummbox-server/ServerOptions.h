// ServerOptions: hummbox-server's settings from its flags, each also readable from an
// environment variable (a flag wins), checked before anything starts.
#pragma once

#include <filesystem>
#include <string>

#include "server/auth/AuthService.h"
#include "server/auth/RateLimiter.h"
#include "server/http/ApiServer.h"
#include "server/records/RecordService.h"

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
  std::filesystem::path webFolder;                    // served under /sounds/; empty: none
  bool help = false;
};

// False with a message (usage errors) when the flags or the environment are not usable.
bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error);
const char* ServerUsage();

}  // namespace hummbox::server::app
