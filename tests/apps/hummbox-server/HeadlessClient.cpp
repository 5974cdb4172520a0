// A headless client of a hummbox-server, as a separate process: one device whose data folder is
// --data, the HTTP sign-in and cloud store on --server. It signs in, adds one to its "Visits"
// record, saves it with a wallet-shaped record, reads both back and prints
//   player=<id> visits=<n> wallet=<JSON text>
// Exits 1 (with the failure) when any step fails, 3 when it takes longer than 20 s.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/engine/Device.h"
#include "platform/sessions/InstallHttp.h"

using namespace hummbox;

namespace {

engine::Task<std::string> Visit() {
  auto& online = sessions::OnlineServices::Current();
  co_await online.SignIn().InitializeServicesAsync();
  co_await online.SignIn().SignInAnonymouslyAsync();
  // Arguments are built before co_await: GCC 12 cannot take a braced list inside one.
  std::set<std::string> visitsKey = {"Visits"};
  auto items = co_await online.Cloud().LoadAsync(visitsKey);
  int visits = items.count("Visits") ? items.at("Visits").AsInt32() : 0;
  auto wallet = nlohmann::ordered_json::parse(
      R"({"PlayerName":"Player","PlayerTickets":5,"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":253402300799}})");
  std::map<std::string, nlohmann::ordered_json> save;
  save["Visits"] = visits + 1;
  save["PlayerWalletV1"] = wallet;
  co_await online.Cloud().SaveAsync(save);
  std::set<std::string> bothKeys = {"Visits", "PlayerWalletV1"};
  auto back = co_await online.Cloud().LoadAsync(bothKeys);
  co_return "player=" + *online.SignIn().PlayerId() + " visits=" + std::to_string(back.at("Visits").AsInt32()) +
      " wallet=" + back.at("PlayerWalletV1").JsonText();
}

}  // namespace

int main(int argc, char** argv) {
  std::string server, data;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--server") server = argv[i + 1];
    if (a == "--data") data = argv[i + 1];
  }
  if (server.empty() || data.empty()) {
    std::fprintf(stderr, "usage: hummbox_headless_client --server URL --data DIR\n");
    return 2;
  }
  engine::DeviceConfig config;
  config.name = "headless";
  config.dataFolder = data;
  engine::Device device(config);
  engine::Task<std::string> visit;
  {
    engine::DeviceScope scope(device);
    sessions::InstallHttpServices(device, {.baseUrl = server, .timeoutSeconds = 10});
    visit = Visit();
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!visit.IsCompleted() && std::chrono::steady_clock::now() < until) {
    device.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!visit.IsCompleted()) return 3;
  if (!visit.IsCompletedSuccessfully()) {
    std::fprintf(stderr, "failed: %s\n", engine::DescribeException(visit.Exception()).c_str());
    return 1;
  }
  std::printf("%s\n", visit.Result().c_str());
  return 0;
}
