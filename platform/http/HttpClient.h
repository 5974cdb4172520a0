// HttpClient: a device's HTTP requests through libcurl's multi interface, moved on once per frame
// in the frame's HTTP step, so no thread of ours runs and every answer arrives on the device's
// loop. Every request has a total time-out; HTTPS checks the peer's certificate and host name;
// redirects are bounded and never leave HTTPS. Plain HTTP is allowed only to this machine
// (127.0.0.1, ::1, localhost), where the embedded backend and test servers live.
//
//   HttpRequest r{.method = "POST", .url = base + "/v1/records/load", .body = text};
//   HttpResponse answer = co_await http.SendAsync(r);   // status 0 + error: no answer at all
//
// A body can be streamed straight into a file (`bodyFile`) rather than kept, and capped in size
// (`maxBodyBytes`): a longer answer, or one cut short of its declared length, is a failure.
//
// Request headers and bodies are never logged (they carry tokens).
//
// Needs: platform/engine (Device frame hooks, Task), libcurl.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Task.h"

namespace hummbox::http {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                // sent as it stands, with its length (any method but GET)
  int timeoutSeconds = 15;         // the whole request, at least 1
  int maxRedirects = 0;            // redirects followed (HTTPS to HTTPS only)
  std::string caFile;              // PEM bundle of trusted roots; empty: the client's (or the system's)
  std::filesystem::path bodyFile;  // set: the answer's body is written here (created or truncated)
  std::int64_t maxBodyBytes = 0;   // a longer body fails the request; 0: no cap
};

struct HttpResponse {
  int status = 0;  // the final HTTP status; 0 when no answer came
  std::string body;
  std::string error;  // why there was no answer (our words or curl's), empty otherwise
  bool Ok() const { return error.empty() && status >= 200 && status < 300; }
  // The body as UTF-8 text, without a leading byte-order mark.
  std::string Text() const;
};

class HttpClient {
 public:
  // `caFile`: the PEM bundle of trusted roots for every request that names none; empty: the system's.
  explicit HttpClient(engine::Device& device, std::string caFile = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;

  // Never throws: a refused URL or a transport failure answers with status 0 and an error.
  engine::Task<HttpResponse> SendAsync(HttpRequest request);
  std::size_t InFlight() const { return transfers_.size(); }
  // Drops every request in flight; their tasks end cancelled.
  void AbortAll();

  // Whether a URL may be fetched: https anywhere, http only to this machine.
  static bool IsAllowedUrl(const std::string& url, std::string& why);

 private:
  struct Transfer;
  static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user);
  void Poll();

  engine::Device& device_;
  std::string caFile_;
  void* multi_ = nullptr;
  engine::Device::HookId hook_ = 0;
  std::map<void*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace hummbox::http
