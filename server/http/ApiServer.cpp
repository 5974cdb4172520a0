/*
 * Listens on one endpoint and turns each admitted connection into an HttpSession, plain or TLS.
 * Bind has to succeed before Run, since it opens the acceptor and fills the TLS context whose
 * presence decides which session type Accept builds. Run starts the accept chain and lends its own
 * thread and the extra ones to one io_context, returning once that loop has no work left. Stop may
 * come from another thread, so it sets an atomic flag, posts the acceptor's closing to the
 * acceptor's strand and then calls the stopper of each registered session.
 */
#include "server/http/ApiServer.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "server/http/ConnectionGate.h"
#include "server/http/HttpSession.h"

namespace hummbox::server::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The server's sockets, threads' loop and sessions' shared part, behind the header's wall.
struct ServerState {
  // The casts rely on caps of at least 1, as Validate demands: a negative cap would become a huge
  // size_t and limit nothing.
  ServerState(Routes& routes, const ApiConfig& config, ApiServer::LogLine log)
      : context{routes, config, std::move(log)},
        gate(static_cast<std::size_t>(config.maxConnections),
             static_cast<std::size_t>(config.maxConnectionsPerAddress)) {}

  // What sessions reach stands before the loop: the loop goes first, and with it the handlers that
  // still hold sessions, whose ends speak to the context, the gate and the TLS context.
  std::optional<asio::ssl::context> tls;
  SessionContext context;
  ConnectionGate gate;
  asio::io_context loop;
  tcp::acceptor acceptor{asio::make_strand(loop)};
  asio::steady_timer retry{acceptor.get_executor()};
  // Connections past a cap, told in the log at most every few seconds (on the acceptor's strand).
  long refused = 0;
  std::chrono::steady_clock::time_point refusedSince = std::chrono::steady_clock::now();
};

namespace {

// TLS 1.2 and later, and of TLS 1.2 only forward-secret key exchange with AEAD ciphers (TLS 1.3's
// suites are all of that kind).
bool MakeTls(const ApiConfig& config, std::optional<asio::ssl::context>& tls) {
  tls.emplace(asio::ssl::context::tls_server);
  tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                   asio::ssl::context::no_compression | asio::ssl::context::single_dh_use);
  SSL_CTX* ctx = tls->native_handle();
  // The server's cipher order wins over the client's, and renegotiation within a connection is
  // turned off.
  SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
  // Both calls return 1 on success. The cipher list governs TLS 1.2 and below; TLS 1.3 suites are
  // not chosen by it.
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(ctx, "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL:!eNULL:!PSK:!SHA1") != 1)
    return false;
  boost::system::error_code ec;
  tls->use_certificate_chain_file(config.tlsCertFile, ec);
  // The key goes second: OpenSSL checks it against the certificate already loaded, so a key of
  // another certificate fails here too.
  if (!ec) tls->use_private_key_file(config.tlsKeyFile, asio::ssl::context::pem, ec);
  return !ec;
}

// The system's own cap on a listen queue (a larger backlog is cut to it).
int SystemBacklog() {
  // Where the file is absent, unreadable or holds no positive number, the compiled-in SOMAXCONN
  // serves instead.
  std::ifstream in("/proc/sys/net/core/somaxconn");
  int n = 0;
  return in >> n && n > 0 ? n : SOMAXCONN;
}

}  // namespace

// Reports the first failed check only and leaves `error` untouched on success. The certificate and
// key test passes when both are given or neither is.
bool ApiConfig::Validate(std::string& error) const {
  if (host.empty())
    error = "the listen address is empty";
  else if (port < 0 || port > 65535)
    error = "the HTTP port must be 0 to 65535";
  else if (threads < 1 || threads > 1024)
    error = "the thread count must be 1 to 1024";
  else if (maxBodyBytes < 1024)
    error = "the body size limit must be at least 1024 bytes";
  else if (maxHeaderBytes < 1024 || maxHeaderCount < 8)
    error = "the header limits must be at least 1024 bytes and 8 fields";
  else if (headerTimeoutSeconds < 1 || bodyTimeoutSeconds < 1 || tlsHandshakeSeconds < 1)
    error = "the read time-outs must be at least 1 s";
  else if (keepAliveSeconds < 1 || keepAliveMaxRequests < 1)
    error = "keep-alive limits must be at least 1";
  else if (maxConnections < 1 || maxConnectionsPerAddress < 1 || listenBacklog < 0)
    error = "the connection limits must be at least 1";
  else if (tlsCertFile.empty() != tlsKeyFile.empty())
    error = "HTTPS needs both --tls-cert and --tls-key";
  else
    return true;
  return false;
}

// The state is built from config_, not from the moved-from parameter, and keeps a reference to it,
// so config_ must stay declared before state_.
ApiServer::ApiServer(Routes& routes, ApiConfig config, LogLine log)
    : config_(std::move(config)), state_(std::make_unique<ServerState>(routes, config_, std::move(log))) {}

// Defined here because the unique_ptr needs the complete ServerState to delete it, and the header
// only declares that type.
ApiServer::~ApiServer() = default;

bool ApiServer::tls() const {
  return !config_.tlsCertFile.empty();
}

bool ApiServer::Bind(std::string& error) {
  // TLS is loaded first, so a bad certificate or key fails before a port is taken.
  if (tls() && !MakeTls(config_, state_->tls)) {
    error = "cannot load the TLS certificate or key";
    return false;
  }
  boost::system::error_code ec;
  tcp::resolver resolver(state_->loop);
  auto found = resolver.resolve(config_.host, std::to_string(config_.port), tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": no such address";
    return false;
  }
  // Only the first address found is listened on, and the loopback test judges that address rather
  // than the text of the host setting.
  tcp::endpoint at = *found.begin();
  if (!tls() && !at.address().is_loopback()) {
    if (!config_.allowInsecureHttp) {
      error = "refusing to serve plain HTTP on " + config_.host +
              ", which other machines reach: give --tls-cert and --tls-key, or --insecure-http";
      return false;
    }
    if (state_->context.log)
      state_->context.log("warning: plain HTTP on " + config_.host +
                          " (--insecure-http): device credentials and tokens cross the network in clear");
  }
  auto& acceptor = state_->acceptor;
  acceptor.open(at.protocol(), ec);
  // Lets a restarted server bind while connections of the previous run still linger in TIME_WAIT.
  // In this chain the first failure skips the later steps, and its message is the one reported.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(at, ec);
  if (!ec) acceptor.listen(config_.listenBacklog > 0 ? config_.listenBacklog : SystemBacklog(), ec);
  if (ec) {
    error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " + ec.message();
    return false;
  }
  // Read back from the socket, since with port 0 the system has chosen the number.
  port_ = acceptor.local_endpoint().port();
  return true;
}

void ApiServer::Accept() {
  // One accept is pending at a time. The new socket gets a strand of its own, so one session's
  // handlers never overlap while different sessions run in parallel; this handler itself runs on
  // the acceptor's strand.
  state_->acceptor.async_accept(
      asio::make_strand(state_->loop), [this](boost::system::error_code ec, tcp::socket socket) {
        auto& s = *state_;
        // Returning without another Accept ends the chain, which lets the loop run out of work and
        // Run return.
        if (!s.acceptor.is_open() || s.context.stopping) return;
        if (ec) {  // out of descriptors, most likely: try again in a moment rather than spin
          s.retry.expires_after(std::chrono::milliseconds(50));
          s.retry.async_wait([this](boost::system::error_code e) {
            if (!e) Accept();
          });
          return;
        }
        boost::system::error_code addressError;
        auto peer = socket.remote_endpoint(addressError);
        // Clients whose address can't be read share the key "?", so the per-address cap counts
        // them together.
        std::string address = addressError ? "?" : peer.address().to_string();
        // Without a ticket the socket closes as this handler's parameter goes, with no answer and
        // no TLS handshake.
        if (auto ticket = s.gate.Admit(address)) {
          socket.set_option(tcp::no_delay(true), addressError);
          if (s.tls)
            std::make_shared<HttpSession<TlsStream>>(TlsStream(PlainStream(std::move(socket)), *s.tls), s.context,
                                                     std::move(ticket), std::move(address))
                ->Start();
          else
            std::make_shared<HttpSession<PlainStream>>(PlainStream(std::move(socket)), s.context, std::move(ticket),
                                                       std::move(address))
                ->Start();
        } else {
          NoteRefused();
        }
        Accept();
      });
}

void ApiServer::NoteRefused() {
  auto& s = *state_;
  ++s.refused;
  auto now = std::chrono::steady_clock::now();
  // Refusals at 2, 5 and 12 s after the start give one line, at the third: "3 connections refused
  // in 12 s". The line is written only upon a refusal, so the tail of a burst is told with the
  // next one.
  if (now - s.refusedSince < std::chrono::seconds(10)) return;
  if (s.context.log)
    s.context.log(std::to_string(s.refused) + " connections refused in " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - s.refusedSince).count()) +
                  " s: " + std::to_string(config_.maxConnections) + " in all or " +
                  std::to_string(config_.maxConnectionsPerAddress) + " from one address were open");
  s.refused = 0;
  s.refusedSince = now;
}

void ApiServer::Run() {
  // Comes before the threads start: a loop without work would make run() return at once.
  Accept();
  std::vector<std::thread> more;
  // The calling thread is one of the pool, so 16 threads means 15 started here.
  for (int i = 1; i < config_.threads; ++i) more.emplace_back([this] { state_->loop.run(); });
  state_->loop.run();
  for (auto& t : more) t.join();
}

void ApiServer::Stop() {
  auto& s = *state_;
  // Set before the stoppers are copied: a session that registers too late to be in the copy finds
  // the flag set in Start and closes itself.
  s.context.stopping = true;
  asio::post(s.acceptor.get_executor(), [&s] {
    boost::system::error_code ec;
    s.acceptor.close(ec);
    s.retry.cancel();
  });
  std::vector<std::function<void()>> stoppers;
  {
    // The stoppers are copied under the lock but called after it. A call may drop the last
    // reference to a session, whose destructor takes this same mutex and would deadlock.
    std::lock_guard lock(s.context.mutex);
    for (auto& [id, stop] : s.context.stoppers) stoppers.push_back(stop);
  }
  for (auto& stop : stoppers) stop();
}

}  // namespace hummbox::server::http
