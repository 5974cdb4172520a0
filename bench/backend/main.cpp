// bench/backend: anonymous sign-ins and record saves per second against a real hummbox-server
// process on loopback (SQLite, one server thread by default, its request log on), driven by client
// threads over kept-alive connections. Each phase runs for a fixed time (and a cap on requests).
// The server gives each connection a thread of its own while it is open, so one server thread
// serves one connection at a time: by default one client thread per server thread.
//
//   bench_backend [--server-threads N] [--clients N] [--seconds S] [--server PATH]
//   last line: backend signin_per_s=<n> save_per_s=<n>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kMaxRequestsPerClient = 2'000'000;

// Starts the server and reads its port from the log; 0 when it did not come up in 10 s.
int StartServer(const std::string& binary, const std::filesystem::path& folder, int threads, pid_t& pid) {
  std::string log = (folder / "server.log").string();
  std::string data = (folder / "data").string();
  std::vector<std::string> args = {binary,
                                   "--host",
                                   "127.0.0.1",
                                   "--http-port",
                                   "0",
                                   "--data",
                                   data,
                                   "--threads",
                                   std::to_string(threads),
                                   "--signin-rate",
                                   "0",
                                   "--signin-burst",
                                   "1",
                                   "--save-rate",
                                   "0"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) return 0;
  posix_spawn_file_actions_destroy(&actions);
  const std::string marker = "listening on http://127.0.0.1:";
  for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto at = text.find(marker); at != std::string::npos && text.find(' ', at + marker.size()) != std::string::npos)
      return std::atoi(text.c_str() + at + marker.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Runs `request` on `clients` threads for `seconds`; the answered requests per second.
template <class F>
double Phase(int clients, double seconds, F request) {
  std::atomic<long> done{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  auto until = start + std::chrono::duration<double>(seconds);
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      for (long i = 0; i < kMaxRequestsPerClient && Clock::now() < until; ++i) {
        if (!request(c, i)) {
          failed = true;
          return;
        }
        ++done;
      }
    });
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed) std::fprintf(stderr, "backend: some requests failed\n");
  return done / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  int serverThreads = 1, clients = 0;
  double seconds = 3;
  std::string binary = HUMMBOX_SERVER_BINARY;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--clients") clients = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--server-threads") serverThreads = std::clamp(std::atoi(argv[i + 1]), 1, 256);
    if (a == "--seconds") seconds = std::clamp(std::atof(argv[i + 1]), 0.5, 60.0);
    if (a == "--server") binary = argv[i + 1];
  }
  auto folder = std::filesystem::temp_directory_path() / ("hummbox-bench-backend-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  if (clients == 0) clients = serverThreads;
  pid_t pid = 0;
  int port = StartServer(binary, folder, serverThreads, pid);
  if (port == 0) {
    std::fprintf(stderr, "backend: the server did not start\n");
    if (pid > 0) ::kill(pid, SIGKILL);
    return 1;
  }
  std::printf("backend: hummbox-server on 127.0.0.1:%d, SQLite, %d server threads, %d client threads, %.1f s a phase\n",
              port, serverThreads, clients, seconds);

  std::vector<std::unique_ptr<httplib::Client>> http;
  std::vector<std::string> tokens(clients);
  for (int c = 0; c < clients; ++c) {
    http.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    http.back()->set_keep_alive(true);
    http.back()->set_tcp_nodelay(true);
    http.back()->set_read_timeout(10);
  }
  double signIns = Phase(clients, seconds, [&](int c, long) {
    auto r = http[c]->Post("/v1/auth/anonymous", "{}", "application/json");
    if (!r || r->status != 200) return false;
    tokens[c] = nlohmann::json::parse(r->body)["sessionToken"];
    return true;
  });
  const std::string wallet =
      R"({"PlayerName":"Player","PlayerTickets":5,"PlayerCoins":0,"SelectedSkin":"Pabu","OwnedSkins":["Pabu"],)"
      R"("GrantedTransactions":[],"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":0}})";
  double saves = Phase(clients, seconds, [&](int c, long i) {
    nlohmann::json body = {{"records", {{"PlayerWalletV1", wallet}, {"Saves", std::to_string(i)}}}};
    auto r =
        http[c]->Post("/v1/records/save", {{"Authorization", "Bearer " + tokens[c]}}, body.dump(), "application/json");
    return r && r->status == 200;
  });
  http.clear();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::printf("backend signin_per_s=%.0f save_per_s=%.0f\n", signIns, saves);
  return 0;
}
