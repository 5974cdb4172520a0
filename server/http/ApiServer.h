// ApiServer: the Routes served over HTTP (or HTTPS with a certificate and key) by cpp-httplib on
// a pool of threads, with keep-alive, read and write time-outs and a body size cap. One log line
// per request: method, path, status, time, client address — never a header or a body, so no
// token or credential reaches the log.
//
// Needs: server/http (Routes), cpp-httplib (with OpenSSL for HTTPS).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/http/Routes.h"

namespace httplib {
class Server;
}

namespace hummbox::server::http {

struct ApiConfig {
  std::string host = "127.0.0.1";         // the address to listen on
  int port = 8080;                        // 0: a free port (port() tells which)
  int threads = 16;                       // connections served at once (each holds a thread while open)
  std::size_t maxBodyBytes = 256 * 1024;  // a larger request body is refused with 413
  int readTimeoutSeconds = 10;            // a client that sends nothing for this long is dropped
  int keepAliveSeconds = 3;               // an idle kept-alive connection is closed after this (it holds a thread)
  int keepAliveMaxRequests = 10000;       // requests on one connection before it is closed
  std::string tlsCertFile;                // HTTPS when both files are given (PEM)
  std::string tlsKeyFile;
  bool logRequests = true;  // one log line per request
  bool Validate(std::string& error) const;
};

class ApiServer {
 public:
  using LogLine = std::function<void(const std::string&)>;
  ApiServer(Routes& routes, ApiConfig config, LogLine log);
  ~ApiServer();

  // Binds the address and port; false with a reason when it cannot.
  bool Bind(std::string& error);
  int port() const { return port_; }
  bool tls() const;
  // Serves until Stop(); returns when every request in flight has been answered.
  void Run();
  // From any thread (a signal watcher): stops accepting, lets the running requests finish.
  void Stop();

 private:
  Routes& routes_;
  ApiConfig config_;
  LogLine log_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<bool> running_{false}, stopRequested_{false};
};

}  // namespace hummbox::server::http
