// bench/backend: anonymous sign-ins and record saves per second against a real hummbox-server
// process on loopback (SQLite, one server thread by default, its request log on), driven by client
// threads over kept-alive connections: as many as the server has threads, then 256 of them. Each
// phase runs for a fixed time (and a cap on requests). Then, against a fresh server, an attack:
// 1024 connections sending their header a byte every 5 s, 256 connections that send nothing (both
// re-opened when the server closes them) and one 1 GiB chunked upload, while a fresh client asks
// for /v1/status every 100 ms for 20 s; the probe's 99th percentile and the server's peak RSS.
//
//   bench_backend [--server-threads N] [--clients N] [--seconds S] [--attack-seconds S] [--server PATH]
//   lines: backend signin_per_s=<n> save_per_s=<n> signin_per_s_at_256=<n> save_per_s_at_256=<n> unanswered_at_256=<n>
//          backend_attack probe_p99_ms=<n> rss_mb=<n>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
                                   "--max-connections-per-address",
                                   "10000",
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

struct Rate {
  double perSecond = 0;
  int failedClients = 0;  // clients that got no answer, or a wrong one
};

// Runs `request` on `clients` threads for `seconds`; the answered requests per second.
template <class F>
Rate Phase(int clients, double seconds, F request) {
  std::atomic<long> done{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  auto until = start + std::chrono::duration<double>(seconds);
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      for (long i = 0; i < kMaxRequestsPerClient && Clock::now() < until; ++i) {
        if (!request(c, i)) {
          ++failed;
          return;
        }
        ++done;
      }
    });
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return {done / elapsed, failed};
}

// Sign-ins, then saves, from `clients` kept-alive connections.
std::pair<Rate, Rate> SignInsAndSaves(int port, int clients, double seconds) {
  std::vector<std::unique_ptr<httplib::Client>> http;
  std::vector<std::string> tokens(clients);
  for (int c = 0; c < clients; ++c) {
    http.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    http.back()->set_keep_alive(true);
    http.back()->set_tcp_nodelay(true);
    http.back()->set_read_timeout(10);
  }
  Rate signIns = Phase(clients, seconds, [&](int c, long) {
    auto r = http[c]->Post("/v1/auth/anonymous", "{}", "application/json");
    if (!r || r->status != 200) return false;
    tokens[c] = nlohmann::json::parse(r->body)["sessionToken"];
    return true;
  });
  const std::string wallet =
      R"({"PlayerName":"Player","PlayerTickets":5,"PlayerCoins":0,"SelectedSkin":"Pabu","OwnedSkins":["Pabu"],)"
      R"("GrantedTransactions":[],"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":0}})";
  Rate saves = Phase(clients, seconds, [&](int c, long i) {
    nlohmann::json body = {{"records", {{"PlayerWalletV1", wallet}, {"Saves", std::to_string(i)}}}};
    auto r =
        http[c]->Post("/v1/records/save", {{"Authorization", "Bearer " + tokens[c]}}, body.dump(), "application/json");
    return r && r->status == 200;
  });
  return {signIns, saves};
}

int Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The server's peak resident set, in MB.
double PeakRssMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

// Slow and idle connections, re-opened as the server closes them, until `stop`.
void HoldConnections(int port, int slow, int idle, const std::atomic<bool>& stop, std::atomic<long>& reopened) {
  const std::string start = "POST /v1/records/save HTTP/1.1\r\nHost: hummbox\r\n";
  std::vector<pollfd> fds;
  auto open = [&](std::size_t i) {
    fds[i].fd = Connect(port);
    if (fds[i].fd >= 0 && i < static_cast<std::size_t>(slow))
      ::send(fds[i].fd, start.data(), start.size(), MSG_NOSIGNAL);
  };
  fds.resize(static_cast<std::size_t>(slow + idle), pollfd{-1, POLLIN, 0});
  for (std::size_t i = 0; i < fds.size(); ++i) open(i);
  auto nextByte = Clock::now() + std::chrono::seconds(5);
  while (!stop) {
    ::poll(fds.data(), fds.size(), 100);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      char buf[4096];
      if (fds[i].fd >= 0 && !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (fds[i].fd >= 0 && ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0) continue;
      if (fds[i].fd >= 0) ::close(fds[i].fd);
      open(i);
      ++reopened;
    }
    if (Clock::now() >= nextByte) {
      for (int i = 0; i < slow; ++i)
        if (fds[i].fd >= 0) ::send(fds[i].fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      nextByte += std::chrono::seconds(5);
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
}

// One chunked upload of up to 1 GiB with no sign-in; the bytes sent before the server ended it.
long long Upload(int port, const std::atomic<bool>& stop) {
  int fd = Connect(port);
  if (fd < 0) return 0;
  std::string head = "POST /v1/records/save HTTP/1.1\r\nHost: hummbox\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  long long sent = 0;
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  while (!stop && sent < (1LL << 30)) {
    ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += n;
  }
  ::close(fd);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  int serverThreads = 1, clients = 0;
  double seconds = 3, attackSeconds = 20;
  std::string binary = HUMMBOX_SERVER_BINARY;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--clients") clients = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--server-threads") serverThreads = std::clamp(std::atoi(argv[i + 1]), 1, 256);
    if (a == "--seconds") seconds = std::clamp(std::atof(argv[i + 1]), 0.5, 60.0);
    if (a == "--attack-seconds") attackSeconds = std::clamp(std::atof(argv[i + 1]), 1.0, 60.0);
    if (a == "--server") binary = argv[i + 1];
  }
  // Some 1300 connections at once: the soft descriptor limit goes up to the hard one.
  if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  auto folder = std::filesystem::temp_directory_path() / ("hummbox-bench-backend-" + std::to_string(::getpid()));
  if (clients == 0) clients = serverThreads;
  auto start = [&](const char* name, pid_t& pid) {
    std::filesystem::create_directories(folder / name);
    int port = StartServer(binary, folder / name, serverThreads, pid);
    if (port == 0) {
      std::fprintf(stderr, "backend: the server did not start\n");
      if (pid > 0) ::kill(pid, SIGKILL);
      std::exit(1);
    }
    return port;
  };
  auto stop = [](pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  };

  pid_t pid = 0;
  int port = start("throughput", pid);
  std::printf("backend: hummbox-server on 127.0.0.1:%d, SQLite, %d server threads, %d client threads, %.1f s a phase\n",
              port, serverThreads, clients, seconds);
  auto [signIns, saves] = SignInsAndSaves(port, clients, seconds);
  auto [signIns256, saves256] = SignInsAndSaves(port, 256, seconds);
  stop(pid);
  if (signIns.failedClients + saves.failedClients) std::fprintf(stderr, "backend: some requests failed\n");
  std::printf(
      "backend signin_per_s=%.0f save_per_s=%.0f signin_per_s_at_256=%.0f save_per_s_at_256=%.0f "
      "unanswered_at_256=%d\n",
      signIns.perSecond, saves.perSecond, signIns256.perSecond, saves256.perSecond,
      signIns256.failedClients + saves256.failedClients);
  std::fflush(stdout);

  port = start("attack", pid);
  std::atomic<bool> over{false};
  std::atomic<long> reopened{0};
  std::thread holder([&] { HoldConnections(port, 1024, 256, over, reopened); });
  long long uploaded = 0;
  std::thread uploader([&] { uploaded = Upload(port, over); });
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the attack in place first
  std::vector<double> probes;
  int unanswered = 0;
  auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(attackSeconds));
  for (auto next = Clock::now(); next < until; next += std::chrono::milliseconds(100)) {
    std::this_thread::sleep_until(next);
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(5);
    probe.set_read_timeout(5);
    auto asked = Clock::now();
    auto r = probe.Get("/v1/status");
    if (!r || r->status != 200) ++unanswered;
    probes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
  }
  double rss = PeakRssMb(pid);
  over = true;
  holder.join();
  uploader.join();
  stop(pid);
  std::sort(probes.begin(), probes.end());
  double p99 = probes.empty() ? 0 : probes[std::min(probes.size() - 1, probes.size() * 99 / 100)];
  std::printf("backend: attack: %zu probes (%d unanswered), %ld connections re-opened, upload ended after %.1f MB\n",
              probes.size(), unanswered, reopened.load(), uploaded / 1e6);
  std::printf("backend_attack probe_p99_ms=%.1f rss_mb=%.1f\n", p99, rss);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
