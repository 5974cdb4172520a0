// HttpSession: one client connection of the ApiServer, plain or TLS, as a chain of
// asynchronous steps on the connection's strand: handshake, wait for a request (keep-alive
// deadline), read its header (header deadline, size and count caps), its body (body deadline and
// cap, chunked too), run the routes, write the answer (body deadline for each write), again or
// close. A route may answer later (Request::later): its timer runs on the same strand. A refused
// request is answered and the connection half-closed without reading the rest.
//
// Needs: server/http (Routes, ApiConfig, ConnectionGate), Boost.Beast.
#pragma once

#include <atomic>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/http/ApiServer.h"
#include "server/http/ConnectionGate.h"
#include "server/http/Routes.h"

namespace hummbox::server::http {

// What every session of one server shares: the routes, the limits, the log, and how to reach
// each live session when the server stops.
struct SessionContext {
  Routes& routes;
  const ApiConfig& config;
  ApiServer::LogLine log;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::map<std::uint64_t, std::function<void()>> stoppers;  // by session
  std::uint64_t nextId = 0;
};

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  HttpSession(Stream stream, SessionContext& context, std::unique_ptr<ConnectionGate::Ticket> ticket,
              std::string address);
  ~HttpSession();
  void Start();

 private:
  enum class Step { Handshake, Idle, Header, Body, Handling, Later, Writing, Closing };
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  using Answer = boost::beast::http::response<boost::beast::http::string_body>;
  using Serializer = boost::beast::http::response_serializer<boost::beast::http::string_body>;

  boost::beast::tcp_stream& Lowest() { return boost::beast::get_lowest_layer(stream_); }
  void Handshake();
  void WaitForRequest();
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  // Answers a request the server refuses itself (framing, caps), then closes.
  void Refuse(int status, const std::string& message);
  void Handle();
  std::shared_ptr<Later> MakeLater();
  void After(double seconds, std::function<void()> then);
  void Write(Response response);
  void WriteSome();
  void Close();
  void OnStop();
  void LogAnswer(int status);

  Stream stream_;
  SessionContext& context_;
  std::unique_ptr<ConnectionGate::Ticket> ticket_;
  std::string address_;
  std::uint64_t id_ = 0;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::optional<Answer> answer_;
  std::optional<Serializer> serializer_;  // of answer_
  boost::asio::steady_timer timer_;
  Step step_ = Step::Handshake;
  bool handshaken_ = false, keepAlive_ = false, head_ = false, unread_ = false;
  int requests_ = 0;
  unsigned version_ = 11;
  std::string method_, path_;
  std::chrono::steady_clock::time_point started_;
};

extern template class HttpSession<PlainStream>;
extern template class HttpSession<TlsStream>;

}  // namespace hummbox::server::http
