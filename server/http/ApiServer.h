// ApiServer: the Routes served over HTTP (or HTTPS with a certificate and key) by Boost.Beast on
// Asio: every connection is a few buffers and a timer on a small pool of threads that run the
// routes, so slow, idle or half-open clients cost memory, never a thread. Every read has a
// deadline (the TLS handshake, the whole header, the whole body, the keep-alive wait) and every
// size a cap (connections in all and per address, header count and bytes, body bytes, chunked
// bodies included: past a cap the client is answered at once and the rest is never read).
// Malformed framing is answered 400. One log line per request: method, path, status, time,
// client address — never a header or a body, so no token or credential reaches the log.
//
// Needs: server/http (Routes, HttpSession, ConnectionGate), Boost.Beast and Asio, OpenSSL.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http/Routes.h"

namespace hummbox::server::http {

struct ApiConfig {
  std::string host = "127.0.0.1";          // the address to listen on
  int port = 8080;                         // 0: a free port (port() tells which)
  int threads = 16;                        // threads that run requests (a connection holds none while it waits)
  int headerTimeoutSeconds = 10;           // the whole request header must arrive within this
  int bodyTimeoutSeconds = 30;             // the whole request body, and the answer's write
  int keepAliveSeconds = 5;                // an idle kept-alive connection is closed after this
  int tlsHandshakeSeconds = 5;             // a TLS handshake not done within this is dropped
  int keepAliveMaxRequests = 10000;        // requests on one connection before it is closed
  int maxConnections = 10000;              // connections held at once; more are closed at once
  int maxConnectionsPerAddress = 128;      // of them from one client address
  int listenBacklog = 0;                   // connections waiting to be accepted; 0: the system's maximum
  int maxHeaderCount = 64;                 // header fields in one request (more: 431)
  std::size_t maxHeaderBytes = 16 * 1024;  // the request line and header (more: 431)
  std::size_t maxBodyBytes = 256 * 1024;   // a larger request body, chunked or not, is refused with 413
  std::string tlsCertFile;                 // HTTPS when both files are given (PEM)
  std::string tlsKeyFile;
  bool allowInsecureHttp = false;  // plain HTTP on an address other machines reach
  bool logRequests = true;         // one log line per request
  bool Validate(std::string& error) const;
};

struct ServerState;

class ApiServer {
 public:
  using LogLine = std::function<void(const std::string&)>;
  ApiServer(Routes& routes, ApiConfig config, LogLine log);
  ~ApiServer();

  // Binds the address and port; false with a reason when it cannot, or when it would serve plain
  // HTTP off loopback without allowInsecureHttp (allowed, that is logged as a warning).
  bool Bind(std::string& error);
  int port() const { return port_; }
  bool tls() const;
  // Serves until Stop(); returns when every request in flight has been answered.
  void Run();
  // From any thread (a signal watcher): stops accepting, closes idle connections, lets the
  // running requests finish (a waiting quick match is answered 503).
  void Stop();

 private:
  void Accept();
  void NoteRefused();

  ApiConfig config_;
  std::unique_ptr<ServerState> state_;
  int port_ = 0;
};

}  // namespace hummbox::server::http
