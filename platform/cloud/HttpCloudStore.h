// HttpCloudStore: the CloudStore of a device that talks to a hummbox-server. Each call is one
// request with the session token of the device's sign-in (from `token`, which renews it ahead of
// its expiry); a request the server refuses for its token (the device slept past its expiry,
// say) is sent once more with a renewed one, which is safe since loads read and saves replace
// whole. Records travel as their JSON texts, so the server keeps exactly what was written.
//
// Needs: platform/http (HttpClient), platform/cloud (CloudFailure).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/CloudStore.h"
#include "platform/http/HttpClient.h"

namespace hummbox::cloud {

// A valid session token, or the HTTP-like status of why there is none (0: unreachable, 401: not
// signed in).
struct SessionToken {
  int status = 200;
  std::string token;
};
// `renew`: the server refused the last token, so get a new one whatever the clock says.
using TokenSource = std::function<engine::Task<SessionToken>(bool renew)>;

class HttpCloudStore final : public CloudStore {
 public:
  HttpCloudStore(std::shared_ptr<http::HttpClient> http, std::string baseUrl, TokenSource token,
                 int timeoutSeconds = 15);

  engine::Task<CloudItems> LoadAsync(std::set<std::string> keys) override;
  engine::Task<void> SaveAsync(std::map<std::string, nlohmann::ordered_json> records) override;

 private:
  struct Link {
    std::shared_ptr<http::HttpClient> http;
    std::string baseUrl;
    TokenSource token;
    int timeoutSeconds;
  };
  // The answer's JSON body for a 200; the mapped failure otherwise.
  static engine::Task<nlohmann::json> Call(std::shared_ptr<Link> link, std::string path, std::string body);
  static engine::Task<CloudItems> Load(std::shared_ptr<Link> link, std::set<std::string> keys);
  static engine::Task<void> Save(std::shared_ptr<Link> link, std::map<std::string, nlohmann::ordered_json> records);

  std::shared_ptr<Link> link_;
};

}  // namespace hummbox::cloud
