/*
 * Turns the environment and the command line into a filled ServerOptions, driven by one table that
 * the usage text, the environment check and the parse all walk. ParseServerOptions first tries
 * every set variable on a throwaway object, then has CLI11 collect the raw text of each setting,
 * then runs each row's own check-and-store function on the caller's object. Only after that does
 * it derive the values that depend on others and run the Validate calls. The first failure ends
 * the parse with false and a message.
 */
#include "apps/hummbox-server/ServerOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <vector>

namespace hummbox::server::app {
namespace {

// One setting. The apply function is the only place where its text is checked and stored, so the
// environment check and the real parse cannot disagree on what is acceptable. The pointers refer
// to string literals, so a row owns no text.
struct Option {
  const char* name;
  const char* env;    // the environment variable that stands in for the flag, or null
  const char* value;  // the value's placeholder, or null for a switch
  const char* help;
  // Takes the value (empty for a switch); false when it is not acceptable.
  std::function<bool(ServerOptions&, const std::string&)> apply;
};

// Stores a decimal number only when the whole text is one and it lies in lo..hi, both included; on
// failure the field keeps its value. The range is checked on the long long before the cast, so lo
// and hi must fit Field: with 0 and 65535, "65536" is refused instead of being narrowed.
template <typename Field>
bool ToNumber(const std::string& text, long long lo, long long hi, Field& field) {
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character it cannot use, so "80x" yields 80 but leaves end short
  // of the text's end and is refused. Empty text, a leading space or a leading plus sign is an
  // invalid argument, and a number too big for long long sets ec as well.
  if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return false;
  field = static_cast<Field>(n);
  return true;
}

// Built on the first call and the same object from then on. Describe and ParseServerOptions match
// rows to options and values by index, so the table must not change after that.
const std::vector<Option>& Table() {
  using O = ServerOptions;
  using V = const std::string&;
  // Row order is the order in which values are applied, so with two bad flags the earlier row is
  // reported, whatever their order on the command line. The text settings use the comma operator
  // to store the value and accept it as it is; --no-request-log needs it too, as the assigned
  // false would otherwise read as a refusal. A bound past the range of int must be computed as
  // long long, as in 1LL << 40.
  static const std::vector<Option> table = {
      {"--host", "HUMMBOX_HOST", "ADDR", "address to listen on (default 127.0.0.1)",
       [](O& o, V v) { return (o.api.host = v, true); }},
      {"--http-port", "HUMMBOX_HTTP_PORT", "N", "HTTP port, 0 picks a free one (default 8080)",
       [](O& o, V v) { return ToNumber(v, 0, 65535, o.api.port); }},
      {"--data", "HUMMBOX_DATA", "DIR", "data folder: SQLite file, token key (default ./hummbox-data)",
       [](O& o, V v) { return (o.dataFolder = v, true); }},
      {"--storage", "HUMMBOX_STORAGE_URL", "URL", "sqlite:[FILE] or postgresql://... (default SQLite in DIR)",
       [](O& o, V v) { return (o.storageUrl = v, true); }},
      {"--db-connections", "HUMMBOX_DB_CONNECTIONS", "N", "PostgreSQL connections (default: one per thread)",
       [](O& o, V v) { return ToNumber(v, 1, 256, o.storageConnections); }},
      {"--threads", "HUMMBOX_THREADS", "N", "threads that run requests; waiting connections hold none (default 16)",
       [](O& o, V v) { return ToNumber(v, 1, 1024, o.api.threads); }},
      // The HTTP server's deadlines and caps.
      {"--max-body-bytes", "HUMMBOX_MAX_BODY_BYTES", "N", "largest request body, chunked too (default 262144)",
       [](O& o, V v) { return ToNumber(v, 1024, 64 << 20, o.api.maxBodyBytes); }},
      {"--header-timeout", "HUMMBOX_HEADER_TIMEOUT", "S", "the whole request header within S (default 10)",
       [](O& o, V v) { return ToNumber(v, 1, 3600, o.api.headerTimeoutSeconds); }},
      {"--body-timeout", "HUMMBOX_BODY_TIMEOUT", "S", "the whole body; each write of the answer (default 30)",
       [](O& o, V v) { return ToNumber(v, 1, 3600, o.api.bodyTimeoutSeconds); }},
      {"--keep-alive", "HUMMBOX_KEEP_ALIVE", "S", "an idle connection is closed after S (default 5)",
       [](O& o, V v) { return ToNumber(v, 1, 3600, o.api.keepAliveSeconds); }},
      {"--tls-handshake-timeout", "HUMMBOX_TLS_HANDSHAKE_TIMEOUT", "S", "the TLS handshake within S (default 5)",
       [](O& o, V v) { return ToNumber(v, 1, 3600, o.api.tlsHandshakeSeconds); }},
      {"--max-connections", "HUMMBOX_MAX_CONNECTIONS", "N", "connections held at once (default 10000)",
       [](O& o, V v) { return ToNumber(v, 1, 1000000, o.api.maxConnections); }},
      {"--max-connections-per-address", "HUMMBOX_MAX_CONNECTIONS_PER_ADDRESS", "N",
       "of them from one address (default 128)",
       [](O& o, V v) { return ToNumber(v, 1, 1000000, o.api.maxConnectionsPerAddress); }},
      {"--listen-backlog", "HUMMBOX_LISTEN_BACKLOG", "N",
       "connections waiting to be accepted, 0 for the system's maximum (default 0)",
       [](O& o, V v) { return ToNumber(v, 0, 1000000, o.api.listenBacklog); }},
      {"--max-header-count", "HUMMBOX_MAX_HEADER_COUNT", "N", "header fields in a request (default 64)",
       [](O& o, V v) { return ToNumber(v, 8, 10000, o.api.maxHeaderCount); }},
      {"--max-header-bytes", "HUMMBOX_MAX_HEADER_BYTES", "N", "request line and header (default 16384)",
       [](O& o, V v) { return ToNumber(v, 1024, 1 << 20, o.api.maxHeaderBytes); }},
      {"--insecure-http", nullptr, nullptr,
       "serve plain HTTP on an address other machines reach (a warning at start); without it, such an address "
       "needs --tls-cert and --tls-key",
       [](O& o, V) { return o.api.allowInsecureHttp = true; }},
      {"--signin-rate", "HUMMBOX_SIGNIN_RATE", "N", "sign-ins per minute per address, 0 for no limit (default 60)",
       [](O& o, V v) { return ToNumber(v, 0, 100000000, o.signInRate.perMinute); }},
      {"--signin-burst", "HUMMBOX_SIGNIN_BURST", "N", "sign-ins an address may make at once (default 20)",
       [](O& o, V v) { return ToNumber(v, 1, 100000000, o.signInRate.burst); }},
      {"--token-lifetime", "HUMMBOX_TOKEN_LIFETIME", "S", "session token lifetime in seconds (default 3600)",
       [](O& o, V v) { return ToNumber(v, 60, 7 * 24 * 3600, o.tokenLifetimeSeconds); }},
      {"--token-key-file", "HUMMBOX_TOKEN_KEY_FILE", "FILE",
       "HMAC key of session tokens, made if missing; nodes sharing a database share it (default DIR/token.key)",
       [](O& o, V v) { return (o.tokenKeyFile = v, true); }},
      {"--max-record-bytes", "HUMMBOX_MAX_RECORD_BYTES", "N", "largest record (default 65536)",
       [](O& o, V v) { return ToNumber(v, 16, 16 << 20, o.recordLimits.maxRecordBytes); }},
      {"--tls-cert", "HUMMBOX_TLS_CERT", "FILE", "serve HTTPS with this PEM certificate",
       [](O& o, V v) { return (o.api.tlsCertFile = v, true); }},
      {"--tls-key", "HUMMBOX_TLS_KEY", "FILE", "and this PEM key",
       [](O& o, V v) { return (o.api.tlsKeyFile = v, true); }},
      {"--node", "HUMMBOX_NODE", "NAME",
       "this node's name in the room directory, unique among the nodes sharing a database (default HOST:HTTP-PORT)",
       [](O& o, V v) { return (o.rooms.node = v, true); }},
      {"--relay-port", "HUMMBOX_RELAY_PORT", "N",
       "the rooms' relay on this UDP port, 0 picks a free one (default: no relay); the node's name is then "
       "HOST:RELAY-PORT",
       [](O& o, V v) { return ToNumber(v, 0, 65535, o.relayPort); }},
      {"--relay-threads", "HUMMBOX_RELAY_THREADS", "N",
       "the relay's I/O threads, each with a socket on the relay port; 0: one per core, at most 8 (default 0)",
       [](O& o, V v) { return ToNumber(v, 0, 64, o.relay.ioThreads); }},
      {"--heartbeat", "HUMMBOX_HEARTBEAT", "S", "how often this node tells the room directory it is alive (default 10)",
       [](O& o, V v) { return ToNumber(v, 1, 300, o.rooms.heartbeatSeconds); }},
      {"--node-silence", "HUMMBOX_NODE_SILENCE", "S",
       "a node silent this long has died and its rooms go; at least three heartbeats (default 60)",
       [](O& o, V v) { return ToNumber(v, 3, 3600, o.rooms.nodeSilenceSeconds); }},
      {"--room-rate", "HUMMBOX_ROOM_RATE", "N", "room calls per minute per address, 0 for no limit (default 120)",
       [](O& o, V v) { return ToNumber(v, 0, 100000000, o.roomRate.perMinute); }},
      {"--web-folder", "HUMMBOX_WEB_FOLDER", "DIR", "serve DIR's files (the sound pack) under /sounds/",
       [](O& o, V v) { return (o.webFolder = v, true); }},
      // Limits of the services and the database.
      {"--db-connect-timeout", "HUMMBOX_DB_CONNECT_TIMEOUT", "S", "PostgreSQL connect time-out (default 5)",
       [](O& o, V v) { return ToNumber(v, 1, 300, o.database.connectTimeoutSeconds); }},
      {"--db-statement-timeout", "HUMMBOX_DB_STATEMENT_TIMEOUT", "S",
       "PostgreSQL time-out of one call, its wait for a connection included (default 5)",
       [](O& o, V v) { return ToNumber(v, 1, 300, o.database.statementTimeoutSeconds); }},
      {"--session-lifetime", "HUMMBOX_SESSION_LIFETIME", "S", "how long refreshes carry one sign-in on (default 86400)",
       [](O& o, V v) { return ToNumber(v, 60, 365 * 24 * 3600, o.sessionLifetimeSeconds); }},
      {"--player-records", "HUMMBOX_PLAYER_RECORDS", "N", "records one player may keep (default 64)",
       [](O& o, V v) { return ToNumber(v, 1, 100000, o.recordLimits.maxPlayerKeys); }},
      {"--player-record-bytes", "HUMMBOX_PLAYER_RECORD_BYTES", "N",
       "bytes of records one player may keep (default 1048576)",
       [](O& o, V v) { return ToNumber(v, 16, 1LL << 40, o.recordLimits.maxPlayerBytes); }},
      {"--save-rate", "HUMMBOX_SAVE_RATE", "N", "saves per minute per player, 0 for no limit (default 60)",
       [](O& o, V v) { return ToNumber(v, 0, 100000000, o.recordLimits.savesPerMinute); }},
      {"--save-burst", "HUMMBOX_SAVE_BURST", "N", "saves a player may make at once (default 20)",
       [](O& o, V v) { return ToNumber(v, 1, 100000000, o.recordLimits.saveBurst); }},
      {"--rooms-per-player", "HUMMBOX_ROOMS_PER_PLAYER", "N", "rooms one player may host at once (default 3)",
       [](O& o, V v) { return ToNumber(v, 1, 1000, o.rooms.maxRoomsPerPlayer); }},
      {"--host-arrival", "HUMMBOX_HOST_ARRIVAL", "S",
       "a room whose host has not reached the relay by then goes (default 30)",
       [](O& o, V v) { return ToNumber(v, 1, 3600, o.rooms.hostArrivalSeconds); }},
      {"--failed-joins", "HUMMBOX_FAILED_JOINS", "N",
       "failed joins by code per second, every address together, 0 for no limit (default 20)",
       [](O& o, V v) { return ToNumber(v, 0, 1000000, o.rooms.failedJoinsPerSecond); }},
      {"--room-page", "HUMMBOX_ROOM_PAGE", "N", "rooms one search or quick-match look reads at most (default 50)",
       [](O& o, V v) { return ToNumber(v, 1, 1000, o.rooms.searchPage); }},
      {"--no-request-log", nullptr, nullptr, "no log line per request",
       [](O& o, V) { return (o.api.logRequests = false, true); }},
      {"-h,--help", nullptr, nullptr, "this text", [](O& o, V) { return o.help = true; }},
  };
  return table;
}

// The table as CLI11 reads it: one option per row, the text of each given value kept in `values`.
std::vector<CLI::Option*> Describe(CLI::App& app, std::vector<std::string>& values) {
  app.name("hummbox-server");
  // CLI11's built-in help flag has the same names as that row and would clash with it; it would
  // also end the parse with an exception instead of setting the help field.
  app.set_help_flag();  // --help is a row of the table
  app.get_formatter()->column_width(34);
  // Sized once before the loop because add_option keeps a reference to values[i]. Growing the
  // vector later would move the strings and leave the options writing to freed memory, so the
  // caller must also leave it alone until the parse is over.
  values.assign(Table().size(), std::string());
  // Entry i belongs to row i of the table. The options are owned by the app, so these pointers
  // last only as long as it does.
  std::vector<CLI::Option*> options;
  for (std::size_t i = 0; i < Table().size(); ++i) {
    const Option& row = Table()[i];
    // A switch takes no value: "--insecure-http=0" would otherwise turn it on.
    CLI::Option* option = row.value ? app.add_option(row.name, values[i], row.help)->type_name(row.value)
                                    : app.add_flag(row.name, row.help)->disable_flag_override();
    // CLI11 reads the variable when the flag is not given, so the flag wins.
    if (row.env) option->envname(row.env);
    // A repeated flag is not an error: "--threads 4 --threads 8" gives 8.
    options.push_back(option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  }
  return options;
}

}  // namespace

// Describes the table to an app that never parses anything; the values are there only because
// Describe binds the options to them.
std::string ServerUsage() {
  CLI::App app;
  std::vector<std::string> values;
  Describe(app, values);
  return app.help();
}

// Settings that are not given keep what the caller's object already holds, normally the defaults
// of ServerOptions. Rows are applied straight to that object, so after a false return it may be
// partly filled and should not be used.
bool ParseServerOptions(int argc, char** argv, ServerOptions& o, std::string& error) {
  // A bad value in the environment is refused even where a flag stands in for it: the
  // variable is wrong for the next start without the flag.
  for (const Option& row : Table()) {
    // A fresh object for each row, so that trying a variable leaves no trace in the caller's
    // settings. This runs before the flags are read, so a bad variable is reported even when
    // --help is given.
    ServerOptions scratch;
    // A row without a variable is skipped, and an empty variable counts as unset.
    // HUMMBOX_THREADS=0 falls below that row's minimum of 1 and gives "bad value in
    // HUMMBOX_THREADS: 0".
    if (const char* v = row.env ? std::getenv(row.env) : nullptr; v && *v && !row.apply(scratch, v)) {
      error = std::string("bad value in ") + row.env + ": " + v;
      return false;
    }
  }
  CLI::App app;
  std::vector<std::string> values;
  std::vector<CLI::Option*> options = Describe(app, values);
  app.allow_extras();  // refused below, by the name the operator typed
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& e) {
    // A flag takes whatever follows it as its value, so only the last argument can lack one; a
    // switch given a value ("--insecure-http=0") is the other mismatch.
    std::string last = argv[argc - 1];
    // "--insecure-http=0" becomes "--insecure-http"; without an equals sign, find returns npos and
    // the whole argument stays.
    last = last.substr(0, last.find('='));
    // The name must match a row's name exactly. When the last argument matches none, for instance
    // because it is a plain value, CLI11's own message is used.
    auto row = std::find_if(Table().begin(), Table().end(), [&](const Option& r) { return last == r.name; });
    error = row == Table().end() ? e.what() : last + (row->value ? " needs a value" : " takes no value");
    return false;
  } catch (const CLI::ParseError& e) {
    // ArgumentMismatch derives from ParseError, so this handler has to stay after the narrower
    // one.
    error = e.what();
    return false;
  }
  if (std::vector<std::string> extras = app.remaining(); !extras.empty()) {
    // Only the first one is named, without its value: "--prot=80" is reported as "unknown option
    // --prot".
    error = "unknown option " + extras.front().substr(0, extras.front().find('='));
    return false;
  }
  // The count also covers a value CLI11 took from the environment. Such a value has already passed
  // the same apply function above, so a refusal here comes from a flag, and naming the flag is
  // enough. For a switch the text is empty and its function ignores it.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i]->count() > 0 && !Table()[i].apply(o, values[i])) {
      error = std::string("bad value for ") + Table()[i].name;
      return false;
    }
  }
  // Help skips the checks between settings below, but not the ones above: "--help --threads 0" is
  // still refused.
  if (o.help) return true;
  // Zero can only mean "not given", as the flag's minimum is 1. It is resolved after all rows are
  // applied because the thread count may itself have been set: "--threads 32" alone gives 32
  // connections.
  if (o.storageConnections == 0) o.storageConnections = o.api.threads;
  // Must come before the database's Validate call at the end, so that the final number is the one
  // checked.
  o.database.connections = o.storageConnections;
  // Equal lifetimes pass. "--session-lifetime 1800" alone fails, as the token lifetime is still
  // its default of 3600.
  if (o.sessionLifetimeSeconds < o.tokenLifetimeSeconds) {
    error = "--session-lifetime must be at least --token-lifetime";
    return false;
  }
  // Waits for the final data folder: "--data /srv/hb" gives /srv/hb/token.key.
  if (o.tokenKeyFile.empty()) o.tokenKeyFile = o.dataFolder / "token.key";
  {
    // The node's name may still be to come (from the relay's port); the rest holds now.
    rooms::RoomServiceConfig check = o.rooms;
    // The filler name goes on the copy only: main takes an empty o.rooms.node as the sign that it
    // must build the name from the host and port.
    if (check.node.empty()) check.node = "node";
    std::string roomError;
    if (!check.Validate(roomError)) {
      error = "bad room settings: " + roomError;
      return false;
    }
  }
  // With an error code passed in, is_directory does not throw; a path that is missing or cannot be
  // examined gets the same message as one that is a file.
  if (std::error_code ec; !o.webFolder.empty() && !std::filesystem::is_directory(o.webFolder, ec)) {
    error = "--web-folder " + o.webFolder.string() + " is not a folder";
    return false;
  }
  // The chain stops at the first failure, so the error holds that check's message. The relay's
  // limits are checked even when no relay port is set.
  return o.api.Validate(error) && o.signInRate.Validate(error) && o.recordLimits.Validate(error) &&
         o.database.Validate(error) && o.roomRate.Validate(error) && o.relay.Validate(error);
}

}  // namespace hummbox::server::app
