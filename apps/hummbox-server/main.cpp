// hummbox-server: the backend — anonymous sign-in, per-player cloud records and rooms over
// HTTP/JSON, on SQLite (one node) or PostgreSQL (several nodes sharing one database and its
// room directory).
// init -> serve until SIGTERM or SIGINT -> let requests in flight finish, flush, exit.
//
//   hummbox-server --http-port 0 --data ./data            # the log says which port it took
//   hummbox-server --storage postgresql://hb@db/hummbox   # one of several nodes
//   hummbox-server --help
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "apps/hummbox-server/ServerOptions.h"
#include "apps/hummbox-server/TokenKey.h"
#include "server/http/ApiServer.h"
#include "server/http/RoomRoutes.h"
#include "server/rooms/OpenRoomStore.h"
#include "server/rooms/RoomHeartbeat.h"
#include "server/storage/OpenStorage.h"
#include "server/webfolder/WebFolder.h"

using namespace hummbox::server;

namespace {

std::mutex logMutex;

void Log(const std::string& line) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(logMutex);
  std::fprintf(stderr, "%s hummbox-server: %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

// Every connection is a descriptor: the soft limit goes up to the hard one. The new soft limit.
rlim_t RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised{limit.rlim_max, limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
  app::ServerOptions options;
  std::string error;
  if (!app::ParseServerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "hummbox-server: %s\n%s", error.c_str(), app::ServerUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::ServerUsage().c_str(), stdout);
    return 0;
  }

  // Signals are taken by one watcher thread, so every thread started below has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // The data folder holds the token key and the players' records: the owner's alone.
  std::error_code ec;
  if (!std::filesystem::exists(options.dataFolder, ec) && std::filesystem::create_directories(options.dataFolder, ec))
    std::filesystem::permissions(options.dataFolder, std::filesystem::perms::owner_all, ec);
  auto key = app::LoadOrMakeTokenKey(options.tokenKeyFile, error);
  if (!key) {
    Log(error);
    return 1;
  }
  // One pool of PostgreSQL connections serves the records and the room directory.
  std::shared_ptr<storage::PgPool> pool;
  std::unique_ptr<storage::Storage> store;
  try {
    pool = storage::OpenPgPool(options.storageUrl, options.database);
    store = storage::OpenStorage(options.storageUrl, options.dataFolder, pool);
  } catch (const std::exception& e) {
    Log(std::string("cannot open the storage: ") + e.what());
    return 1;
  }
  auth::AuthConfig authConfig;
  authConfig.tokenLifetimeSeconds = options.tokenLifetimeSeconds;
  authConfig.sessionLifetimeSeconds = options.sessionLifetimeSeconds;
  authConfig.tokenKey = *key;
  if (!authConfig.Validate(error)) {
    Log(error);
    return 1;
  }
  auth::AuthService auth(*store, authConfig);
  records::RecordService records(*store, options.recordLimits);
  http::Routes routes(auth, records, options.signInRate);
  std::optional<webfolder::WebFolder> webFolder;
  if (!options.webFolder.empty()) {
    webFolder.emplace(options.webFolder);
    routes.ServeWebFolder(&*webFolder);
    Log("web folder " + options.webFolder.string() + " under /sounds/");
  }
  http::ApiServer server(routes, options.api, Log);
  if (!server.Bind(error)) {
    Log(error);
    return 1;
  }
  std::string where = options.storageUrl.empty() ? (options.dataFolder / "hummbox.db").string()
                                                 : storage::RedactUrl(options.storageUrl);
  Log("storage " + store->EngineName() + " " + where);

  // The room directory; a node's rooms die with it, so those it left behind are dropped now.
  bool namedNode = !options.rooms.node.empty();
  if (!namedNode) options.rooms.node = options.api.host + ":" + std::to_string(server.port());
  std::unique_ptr<rooms::RoomStore> roomStore;
  try {
    roomStore = rooms::OpenRoomStore(options.storageUrl, options.dataFolder, pool);
  } catch (const std::exception& e) {
    Log(std::string("cannot open the room directory: ") + e.what());
    return 1;
  }
  rooms::RoomService roomService(*roomStore, options.rooms);
  // The relay; clients reach a room's relay at its node's name, HOST:RELAY-PORT.
  std::unique_ptr<relay::Relay> relay;
  std::thread relayThread;
  if (options.relayPort >= 0) {
    options.relay.address = options.api.host;
    options.relay.port = static_cast<std::uint16_t>(options.relayPort);
    relay = std::make_unique<relay::Relay>(roomService, options.relay);
    if (!relay->Start(error)) {
      Log(error);
      return 1;
    }
    if (!namedNode) roomService.SetNode(options.api.host + ":" + std::to_string(relay->port()));
    Log("relay on udp " + options.api.host + ":" + std::to_string(relay->port()) + " with " +
        std::to_string(relay->ioThreads()) + " I/O threads");
    if (std::size_t granted = relay->receiveBufferBytes(); granted < options.relay.receiveBufferBytes)
      Log("warning: the relay's sockets were given " + std::to_string(granted >> 10) + " KiB receive buffers of the " +
          std::to_string(options.relay.receiveBufferBytes >> 10) +
          " KiB asked for; a busy relay loses datagrams and waits to resend them (raise net.core.rmem_max)");
    relayThread = std::thread([&] { relay->Run(); });
  }
  int stale = 0;
  try {
    stale = roomService.DropOwnRooms();
  } catch (const std::exception& e) {
    Log(std::string("cannot read the room directory: ") + e.what());
    return 1;
  }
  http::RoomRoutes roomRoutes(auth, roomService, options.roomRate);
  routes.Mount([&](const http::Request& r) { return roomRoutes.Handle(r); });
  Log("rooms on node " + roomService.config().node +
      (stale ? " (" + std::to_string(stale) + " stale rooms dropped)" : ""));
  if (rlim_t files = RaiseFileLimit(); files != RLIM_INFINITY && files < rlim_t(options.api.maxConnections) + 64)
    Log("warning: " + std::to_string(files) + " open files allowed, fewer than --max-connections " +
        std::to_string(options.api.maxConnections) + " needs");
  Log(std::string("listening on ") + (server.tls() ? "https://" : "http://") + options.api.host + ":" +
      std::to_string(server.port()) + " with " + std::to_string(options.api.threads) + " threads, up to " +
      std::to_string(options.api.maxConnections) + " connections");
  const auto& api = options.api;
  Log("deadlines: header " + std::to_string(api.headerTimeoutSeconds) + " s, body " +
      std::to_string(api.bodyTimeoutSeconds) + " s, keep-alive " + std::to_string(api.keepAliveSeconds) +
      " s, TLS handshake " + std::to_string(api.tlsHandshakeSeconds) +
      " s; caps: " + std::to_string(api.maxConnectionsPerAddress) + " connections an address, " +
      std::to_string(api.maxHeaderCount) + " header fields, " + std::to_string(api.maxHeaderBytes) + " header bytes, " +
      std::to_string(api.maxBodyBytes) + " body bytes");

  // The directory hears from this node while it lives; rooms of nodes that died go.
  rooms::RoomHeartbeat heartbeat(
      roomService, {.dropped =
                        [](int gone) {
                          Log(std::to_string(gone) +
                              " rooms dropped (their node fell silent, or their host never reached the relay)");
                        },
                    .failed = [](const std::string& why) { Log("cannot reach the room directory: " + why); }});
  std::atomic<bool> signalled{false};
  std::thread watcher([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    signalled = true;
    Log(std::string("stopping (") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ")");
    server.Stop();
  });
  server.Run();
  heartbeat.Stop();
  if (relay) {
    relay->Stop();
    relayThread.join();
  }
  if (!signalled) kill(getpid(), SIGTERM);  // the server ended by itself: release the watcher
  store->Flush();
  store.reset();
  Log("stopped");
  watcher.join();
  return 0;
}
