// HttpRoomService: the RoomService of a device that talks to a hummbox-server over
// platform/http, with the session tokens of the device's HttpSignInService. Every control call
// has a time-out of its own (a quick match: its search time-out on top); an unreachable or silent
// server fails with "service_unavailable" ("Room service unavailable."). A room granted by the
// server is entered over the relay of the node that serves it: `relay` makes the transport from
// the grant's ticket; none (or no connector) fails with "relay_unavailable" and the room is
// undone.
//
// Needs: platform/http, platform/sessions (Room, RoomNetwork, RoomFailure), platform/cloud (TokenSource).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/HttpCloudStore.h"
#include "platform/http/HttpClient.h"
#include "platform/net/Transport.h"
#include "platform/sessions/RoomService.h"

namespace hummbox::sessions {

// What the server handed over for the relay: whose room, which node's relay, and the secret
// that admits this player there (never logged).
struct RelayTicket {
  std::string roomId, node, token;
  bool isHost = false;
};
using RelayConnector = std::function<std::shared_ptr<net::Transport>(engine::Device&, const RelayTicket&)>;

class HttpRoomService final : public RoomService {
 public:
  HttpRoomService(engine::Device& device, std::shared_ptr<http::HttpClient> http, std::string baseUrl,
                  cloud::TokenSource token, RelayConnector relay, int timeoutSeconds = 10);

  engine::Task<std::shared_ptr<Room>> CreateAsync(RoomCreateOptions options) override;
  engine::Task<std::shared_ptr<Room>> JoinByCodeAsync(std::string code, RoomJoinOptions options) override;
  engine::Task<std::shared_ptr<Room>> MatchOrCreateAsync(QuickMatchOptions match, RoomCreateOptions create) override;
  engine::Task<std::vector<RoomSummary>> QueryAsync(std::vector<RoomFilter> filters) override;

  // The relay of a hummbox-server node: the ticket's node is its relay's "HOST:PORT".
  static RelayConnector NodeRelay();

  // What the room's calls share with the service.
  struct Link {
    std::shared_ptr<http::HttpClient> http;
    std::string baseUrl;
    cloud::TokenSource token;
    RelayConnector relay;
    int timeoutSeconds;
  };
  // The answer's JSON body for a 200; the mapped room failure otherwise.
  static engine::Task<nlohmann::json> Call(std::shared_ptr<Link> link, std::string method, std::string path,
                                           std::string body, int extraSeconds = 0);

 private:
  static engine::Task<std::shared_ptr<Room>> Enter(engine::Device& device, std::shared_ptr<Link> link,
                                                   engine::Task<nlohmann::json> call);

  engine::Device& device_;
  std::shared_ptr<Link> link_;
};

}  // namespace hummbox::sessions
