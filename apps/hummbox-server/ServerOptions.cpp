#include "apps/hummbox-server/ServerOptions.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace hummbox::server::app {
namespace {

bool ToNumber(const std::string& text, long long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* ServerUsage() {
  return "usage: hummbox-server [options]\n"
         "  --host ADDR            address to listen on (HUMMBOX_HOST; default 127.0.0.1)\n"
         "  --http-port N          HTTP port, 0 picks a free one (HUMMBOX_HTTP_PORT; default 8080)\n"
         "  --data DIR             data folder: SQLite file, token key (HUMMBOX_DATA; default ./hummbox-data)\n"
         "  --storage URL          sqlite:[FILE] or postgresql://... (HUMMBOX_STORAGE_URL; default SQLite in DIR)\n"
         "  --db-connections N     PostgreSQL connections (HUMMBOX_DB_CONNECTIONS; default: one per thread)\n"
         "  --threads N            threads that run requests; waiting connections hold none\n"
         "                         (HUMMBOX_THREADS; default 16)\n"
         "  --max-body-bytes N     largest request body, chunked too (HUMMBOX_MAX_BODY_BYTES; default 262144)\n"
         "  --header-timeout S     the whole request header within S (HUMMBOX_HEADER_TIMEOUT; default 10)\n"
         "  --body-timeout S       the whole body; each write of the answer (HUMMBOX_BODY_TIMEOUT; default 30)\n"
         "  --keep-alive S         an idle connection is closed after S (HUMMBOX_KEEP_ALIVE; default 5)\n"
         "  --tls-handshake-timeout S  the TLS handshake within S (HUMMBOX_TLS_HANDSHAKE_TIMEOUT; default 5)\n"
         "  --max-connections N    connections held at once (HUMMBOX_MAX_CONNECTIONS; default 10000)\n"
         "  --max-connections-per-address N  of them from one address\n"
         "                         (HUMMBOX_MAX_CONNECTIONS_PER_ADDRESS; default 128)\n"
         "  --listen-backlog N     connections waiting to be accepted, 0 for the system's maximum\n"
         "                         (HUMMBOX_LISTEN_BACKLOG; default 0)\n"
         "  --max-header-count N   header fields in a request (HUMMBOX_MAX_HEADER_COUNT; default 64)\n"
         "  --max-header-bytes N   request line and header (HUMMBOX_MAX_HEADER_BYTES; default 16384)\n"
         "  --insecure-http        serve plain HTTP on an address other machines reach (a warning at start);\n"
         "                         without it, such an address needs --tls-cert and --tls-key\n"
         "  --signin-rate N        sign-ins per minute per address, 0 for no limit (HUMMBOX_SIGNIN_RATE; default 60)\n"
         "  --signin-burst N       sign-ins an address may make at once (HUMMBOX_SIGNIN_BURST; default 20)\n"
         "  --token-lifetime S     session token lifetime in seconds (HUMMBOX_TOKEN_LIFETIME; default 3600)\n"
         "  --token-key-file FILE  HMAC key of session tokens, made if missing; nodes sharing a database\n"
         "                         share it (HUMMBOX_TOKEN_KEY_FILE; default DIR/token.key)\n"
         "  --max-record-bytes N   largest record (HUMMBOX_MAX_RECORD_BYTES; default 65536)\n"
         "  --tls-cert FILE        serve HTTPS with this PEM certificate (HUMMBOX_TLS_CERT)\n"
         "  --tls-key FILE         and this PEM key (HUMMBOX_TLS_KEY)\n"
         "  --node NAME            this node's name in the room directory, unique among the nodes sharing\n"
         "                         a database (HUMMBOX_NODE; default HOST:HTTP-PORT)\n"
         "  --relay-port N         the rooms' relay on this UDP port, 0 picks a free one (HUMMBOX_RELAY_PORT;\n"
         "                         default: no relay); the node's name is then HOST:RELAY-PORT\n"
         "  --heartbeat S          how often this node tells the room directory it is alive\n"
         "                         (HUMMBOX_HEARTBEAT; default 10)\n"
         "  --node-silence S       a node silent this long has died and its rooms go; at least three\n"
         "                         heartbeats (HUMMBOX_NODE_SILENCE; default 60)\n"
         "  --room-rate N          room calls per minute per address, 0 for no limit (HUMMBOX_ROOM_RATE; default 120)\n"
         "  --web-folder DIR       serve DIR's files (the sound pack) under /sounds/ (HUMMBOX_WEB_FOLDER)\n"
         // Limits of the services and the database.
         "  --db-connect-timeout S     PostgreSQL connect time-out (HUMMBOX_DB_CONNECT_TIMEOUT; default 5)\n"
         "  --db-statement-timeout S   PostgreSQL time-out of one call, its wait for a connection included\n"
         "                             (HUMMBOX_DB_STATEMENT_TIMEOUT; default 5)\n"
         "  --session-lifetime S       how long refreshes carry one sign-in on (HUMMBOX_SESSION_LIFETIME;\n"
         "                             default 86400)\n"
         "  --player-records N         records one player may keep (HUMMBOX_PLAYER_RECORDS; default 64)\n"
         "  --player-record-bytes N    bytes of records one player may keep (HUMMBOX_PLAYER_RECORD_BYTES;\n"
         "                             default 1048576)\n"
         "  --save-rate N              saves per minute per player, 0 for no limit (HUMMBOX_SAVE_RATE; default 60)\n"
         "  --save-burst N             saves a player may make at once (HUMMBOX_SAVE_BURST; default 20)\n"
         "  --rooms-per-player N       rooms one player may host at once (HUMMBOX_ROOMS_PER_PLAYER; default 3)\n"
         "  --host-arrival S           a room whose host has not reached the relay by then goes\n"
         "                             (HUMMBOX_HOST_ARRIVAL; default 30)\n"
         "  --failed-joins N           failed joins by code per second, every address together, 0 for no\n"
         "                             limit (HUMMBOX_FAILED_JOINS; default 20)\n"
         "  --room-page N              rooms one search or quick-match look reads at most (HUMMBOX_ROOM_PAGE;\n"
         "                             default 50)\n"
         "  --no-request-log       no log line per request\n"
         "  --help                 this text\n";
}

bool ParseServerOptions(int argc, char** argv, ServerOptions& o, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  auto number = [&](auto& field, long long lo, long long hi) {
    return [&field, lo, hi](const std::string& v) {
      long long n = 0;
      if (!ToNumber(v, n) || n < lo || n > hi) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(n);
      return true;
    };
  };
  auto text = [](auto& field) {
    return [&field](const std::string& v) {
      field = v;
      return true;
    };
  };
  struct Option {
    const char* env;
    Setter set;
  };
  std::map<std::string, Option> options = {
      {"--host", {"HUMMBOX_HOST", text(o.api.host)}},
      {"--http-port", {"HUMMBOX_HTTP_PORT", number(o.api.port, 0, 65535)}},
      {"--data", {"HUMMBOX_DATA", text(o.dataFolder)}},
      {"--storage", {"HUMMBOX_STORAGE_URL", text(o.storageUrl)}},
      {"--db-connections", {"HUMMBOX_DB_CONNECTIONS", number(o.storageConnections, 1, 256)}},
      {"--threads", {"HUMMBOX_THREADS", number(o.api.threads, 1, 1024)}},
      // The HTTP server's deadlines and caps.
      {"--max-body-bytes", {"HUMMBOX_MAX_BODY_BYTES", number(o.api.maxBodyBytes, 1024, 64 << 20)}},
      {"--header-timeout", {"HUMMBOX_HEADER_TIMEOUT", number(o.api.headerTimeoutSeconds, 1, 3600)}},
      {"--body-timeout", {"HUMMBOX_BODY_TIMEOUT", number(o.api.bodyTimeoutSeconds, 1, 3600)}},
      {"--keep-alive", {"HUMMBOX_KEEP_ALIVE", number(o.api.keepAliveSeconds, 1, 3600)}},
      {"--tls-handshake-timeout", {"HUMMBOX_TLS_HANDSHAKE_TIMEOUT", number(o.api.tlsHandshakeSeconds, 1, 3600)}},
      {"--max-connections", {"HUMMBOX_MAX_CONNECTIONS", number(o.api.maxConnections, 1, 1000000)}},
      {"--max-connections-per-address",
       {"HUMMBOX_MAX_CONNECTIONS_PER_ADDRESS", number(o.api.maxConnectionsPerAddress, 1, 1000000)}},
      {"--listen-backlog", {"HUMMBOX_LISTEN_BACKLOG", number(o.api.listenBacklog, 0, 1000000)}},
      {"--max-header-count", {"HUMMBOX_MAX_HEADER_COUNT", number(o.api.maxHeaderCount, 8, 10000)}},
      {"--max-header-bytes", {"HUMMBOX_MAX_HEADER_BYTES", number(o.api.maxHeaderBytes, 1024, 1 << 20)}},
      {"--signin-rate", {"HUMMBOX_SIGNIN_RATE", number(o.signInRate.perMinute, 0, 100000000)}},
      {"--signin-burst", {"HUMMBOX_SIGNIN_BURST", number(o.signInRate.burst, 1, 100000000)}},
      {"--token-lifetime", {"HUMMBOX_TOKEN_LIFETIME", number(o.tokenLifetimeSeconds, 60, 7 * 24 * 3600)}},
      {"--token-key-file", {"HUMMBOX_TOKEN_KEY_FILE", text(o.tokenKeyFile)}},
      {"--max-record-bytes", {"HUMMBOX_MAX_RECORD_BYTES", number(o.recordLimits.maxRecordBytes, 16, 16 << 20)}},
      {"--tls-cert", {"HUMMBOX_TLS_CERT", text(o.api.tlsCertFile)}},
      {"--tls-key", {"HUMMBOX_TLS_KEY", text(o.api.tlsKeyFile)}},
      {"--node", {"HUMMBOX_NODE", text(o.rooms.node)}},
      {"--heartbeat", {"HUMMBOX_HEARTBEAT", number(o.rooms.heartbeatSeconds, 1, 300)}},
      {"--node-silence", {"HUMMBOX_NODE_SILENCE", number(o.rooms.nodeSilenceSeconds, 3, 3600)}},
      {"--room-rate", {"HUMMBOX_ROOM_RATE", number(o.roomRate.perMinute, 0, 100000000)}},
      {"--relay-port", {"HUMMBOX_RELAY_PORT", number(o.relayPort, 0, 65535)}},
      {"--web-folder", {"HUMMBOX_WEB_FOLDER", text(o.webFolder)}},
      // Limits of the services and the database.
      {"--db-connect-timeout", {"HUMMBOX_DB_CONNECT_TIMEOUT", number(o.database.connectTimeoutSeconds, 1, 300)}},
      {"--db-statement-timeout", {"HUMMBOX_DB_STATEMENT_TIMEOUT", number(o.database.statementTimeoutSeconds, 1, 300)}},
      {"--session-lifetime", {"HUMMBOX_SESSION_LIFETIME", number(o.sessionLifetimeSeconds, 60, 365 * 24 * 3600)}},
      {"--player-records", {"HUMMBOX_PLAYER_RECORDS", number(o.recordLimits.maxPlayerKeys, 1, 100000)}},
      {"--player-record-bytes", {"HUMMBOX_PLAYER_RECORD_BYTES", number(o.recordLimits.maxPlayerBytes, 16, 1LL << 40)}},
      {"--save-rate", {"HUMMBOX_SAVE_RATE", number(o.recordLimits.savesPerMinute, 0, 100000000)}},
      {"--save-burst", {"HUMMBOX_SAVE_BURST", number(o.recordLimits.saveBurst, 1, 100000000)}},
      {"--rooms-per-player", {"HUMMBOX_ROOMS_PER_PLAYER", number(o.rooms.maxRoomsPerPlayer, 1, 1000)}},
      {"--host-arrival", {"HUMMBOX_HOST_ARRIVAL", number(o.rooms.hostArrivalSeconds, 1, 3600)}},
      {"--failed-joins", {"HUMMBOX_FAILED_JOINS", number(o.rooms.failedJoinsPerSecond, 0, 1000000)}},
      {"--room-page", {"HUMMBOX_ROOM_PAGE", number(o.rooms.searchPage, 1, 1000)}},
  };
  for (auto& [flag, option] : options)
    if (const char* v = std::getenv(option.env); v && *v && !option.set(v)) {
      error = std::string("bad value in ") + option.env;
      return false;
    }
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return true;
    }
    if (a == "--no-request-log") {
      o.api.logRequests = false;
      continue;
    }
    if (a == "--insecure-http") {
      o.api.allowInsecureHttp = true;
      continue;
    }
    std::string value;
    auto eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    auto it = options.find(a);
    if (it == options.end()) {
      error = "unknown option " + a;
      return false;
    }
    if (eq == std::string::npos) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!it->second.set(value)) {
      error = "bad value for " + a;
      return false;
    }
  }
  if (o.storageConnections == 0) o.storageConnections = o.api.threads;
  o.database.connections = o.storageConnections;
  if (o.sessionLifetimeSeconds < o.tokenLifetimeSeconds) {
    error = "--session-lifetime must be at least --token-lifetime";
    return false;
  }
  if (o.tokenKeyFile.empty()) o.tokenKeyFile = o.dataFolder / "token.key";
  {
    // The node's name may still be to come (from the relay's port); the rest holds now.
    rooms::RoomServiceConfig check = o.rooms;
    if (check.node.empty()) check.node = "node";
    std::string roomError;
    if (!check.Validate(roomError)) {
      error = "bad room settings: " + roomError;
      return false;
    }
  }
  if (std::error_code ec; !o.webFolder.empty() && !std::filesystem::is_directory(o.webFolder, ec)) {
    error = "--web-folder " + o.webFolder.string() + " is not a folder";
    return false;
  }
  return o.api.Validate(error) && o.signInRate.Validate(error) && o.recordLimits.Validate(error) &&
         o.database.Validate(error) && o.roomRate.Validate(error) && o.relay.Validate(error);
}

}  // namespace hummbox::server::app
