#include "server/http/ApiServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace hummbox::server::http {
namespace {

// A path as it may appear in a log line: printable ASCII, cut short, without the query.
std::string LoggablePath(const std::string& path) {
  std::string out;
  for (char c : path.substr(0, 80)) out += (c > 0x20 && c < 0x7F) ? c : '?';
  return out;
}

}  // namespace

bool ApiConfig::Validate(std::string& error) const {
  if (host.empty())
    error = "the listen address is empty";
  else if (port < 0 || port > 65535)
    error = "the HTTP port must be 0 to 65535";
  else if (threads < 1 || threads > 1024)
    error = "the thread count must be 1 to 1024";
  else if (maxBodyBytes < 1024)
    error = "the body size limit must be at least 1024 bytes";
  else if (readTimeoutSeconds < 1)
    error = "the read time-out must be at least 1 s";
  else if (keepAliveSeconds < 1 || keepAliveMaxRequests < 1)
    error = "keep-alive limits must be at least 1";
  else if (tlsCertFile.empty() != tlsKeyFile.empty())
    error = "HTTPS needs both --tls-cert and --tls-key";
  else
    return true;
  return false;
}

ApiServer::ApiServer(Routes& routes, ApiConfig config, LogLine log)
    : routes_(routes), config_(std::move(config)), log_(std::move(log)) {
  if (!config_.tlsCertFile.empty())
    server_ = std::make_unique<httplib::SSLServer>(config_.tlsCertFile.c_str(), config_.tlsKeyFile.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  int threads = config_.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  // Answers go out in more than one write; without this, Nagle waits for the client's delayed ACK.
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(config_.maxBodyBytes);
  server_->set_read_timeout(config_.readTimeoutSeconds, 0);
  server_->set_write_timeout(config_.readTimeoutSeconds, 0);
  server_->set_keep_alive_timeout(config_.keepAliveSeconds);
  server_->set_keep_alive_max_count(static_cast<std::size_t>(config_.keepAliveMaxRequests));

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    auto start = std::chrono::steady_clock::now();
    Request r{req.method, req.path, req.get_header_value("Authorization"), req.body, req.remote_addr};
    Response answer = routes_.Handle(r);
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType);
    if (config_.logRequests && log_) {
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      char line[256];
      std::snprintf(line, sizeof line, "%s %s %d %.2f ms %s", req.method.c_str(), LoggablePath(req.path).c_str(),
                    answer.status, ms, req.remote_addr.c_str());
      log_(line);
    }
  };
  server_->Get(R"(/.*)", handle);
  server_->Post(R"(/.*)", handle);
  server_->Put(R"(/.*)", handle);
  server_->Delete(R"(/.*)", handle);
  // httplib's own refusals (body too large, bad request line) get our shape of answer too.
  server_->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* message = res.status == 413 ? "The request body is too large." : "Bad request.";
    res.set_content(std::string("{\"error\":\"http\",\"message\":\"") + message + "\"}", "application/json");
    if (config_.logRequests && log_)
      log_(req.method + " " + LoggablePath(req.path) + " " + std::to_string(res.status) + " " + req.remote_addr);
  });
}

ApiServer::~ApiServer() = default;

bool ApiServer::tls() const {
  return !config_.tlsCertFile.empty();
}

bool ApiServer::Bind(std::string& error) {
  if (!server_->is_valid()) {
    error = "cannot load the TLS certificate or key";
    return false;
  }
  if (config_.port == 0)
    port_ = server_->bind_to_any_port(config_.host.c_str());
  else
    port_ = server_->bind_to_port(config_.host.c_str(), config_.port) ? config_.port : -1;
  if (port_ <= 0) {
    error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
    return false;
  }
  return true;
}

void ApiServer::Run() {
  server_->listen_after_bind();
}

void ApiServer::Stop() {
  server_->stop();
}

}  // namespace hummbox::server::http
