/*
 * Runs one client connection as a chain of callbacks on the stream's strand, with step_ telling
 * where the chain stands. Pending operations hold a shared_ptr to the session, so it lives while
 * something is pending, and its end unregisters it and gives back its place at the gate. A request
 * goes from ReadHeader through OnHeader, and ReadBody if it has a body, to Handle and Write;
 * WriteSome then leads to WaitForRequest or Close. OnStop and the calls of a Later are brought
 * onto the strand first, so the session's own members need no lock.
 */
#include "server/http/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <iterator>

namespace hummbox::server::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Room reserved for the read that waits on an idle connection, kept small because many connections
// may sit there at once.
constexpr std::size_t kFirstRead = 1024;
// How long a refused client may take to read its answer before the connection goes.
constexpr auto kLinger = std::chrono::seconds(1);

template <class Stream>
constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

// A path as it may appear in a log line: printable ASCII, cut short.
std::string LoggablePath(const std::string& path) {
  std::string out;
  // The path is already decoded, so it may hold control characters: "/a%0Ab" is logged as "/a?b"
  // and can't start a new log line.
  for (char c : path.substr(0, 80)) out += (c > 0x20 && c < 0x7F) ? c : '?';
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The target's path without its query, %XX decoded.
std::string PathOf(beast::string_view target) {
  // The query is cut before decoding, so a %3F in the path becomes a plain '?' and starts no
  // query.
  target = target.substr(0, target.find('?'));
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    int hi = 0, lo = 0;
    // "/a%2Fb" gives "/a/b"; an escape that is cut off or not hexadecimal, such as "%2" at the end
    // or "%zz", stays as it is.
    if (target[i] == '%' && i + 2 < target.size() && (hi = Hex(target[i + 1])) >= 0 && (lo = Hex(target[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += target[i];
    }
  }
  return out;
}

// A request the client framed wrongly (as opposed to a connection that ended or timed out).
bool IsBadRequest(beast::error_code ec) {
  // Parse errors share Beast's HTTP category. The two excluded codes belong to it as well but mean
  // that the client closed the connection; success, time-outs and socket errors have other
  // categories.
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}


}  // namespace

// timer_ takes its executor from stream_, so its handlers run on the connection's strand; stream_
// must stay declared before it.
template <class Stream>
HttpSession<Stream>::HttpSession(Stream stream, SessionContext& context, std::unique_ptr<ConnectionGate::Ticket> ticket,
                                 std::string address)
    : stream_(std::move(stream)),
      context_(context),
      ticket_(std::move(ticket)),
      address_(std::move(address)),
      timer_(stream_.get_executor()) {}

template <class Stream>
HttpSession<Stream>::~HttpSession() {
  // Sessions of other threads share the registry. Ids start at 1, so a session never started
  // erases nothing with its 0.
  std::lock_guard lock(context_.mutex);
  context_.stoppers.erase(id_);
}

// Kept apart from the constructor because weak_from_this and shared_from_this work only once a
// shared_ptr owns the session.
template <class Stream>
void HttpSession<Stream>::Start() {
  {
    std::lock_guard lock(context_.mutex);
    id_ = ++context_.nextId;
    // The registry holds a weak reference, so it doesn't keep a finished session alive. The
    // stopper is called on the stopping thread and therefore posts OnStop to the strand.
    context_.stoppers[id_] = [weak = this->weak_from_this()] {
      if (auto self = weak.lock()) asio::post(self->stream_.get_executor(), [self] { self->OnStop(); });
    };
  }
  // The caller is on the acceptor's strand, so the chain moves to the session's own. The flag is
  // tested after registering, which closes the gap between Stop's copy of the stoppers and this
  // session's entry.
  asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
    if (self->context_.stopping) return self->Close();
    if constexpr (kTls<Stream>)
      self->Handshake();
    else
      self->ReadHeader();
  });
}

template <class Stream>
void HttpSession<Stream>::Handshake() {
  if constexpr (kTls<Stream>) {
    step_ = Step::Handshake;
    Lowest().expires_after(std::chrono::seconds(context_.config.tlsHandshakeSeconds));
    stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return self->Close();
      // Tells Close that a TLS goodbye can be sent.
      self->handshaken_ = true;
      self->ReadHeader();
    });
  }
}

template <class Stream>
void HttpSession<Stream>::WaitForRequest() {
  if (context_.stopping) return Close();
  // A client may send several requests without waiting for answers; their bytes are left in
  // buffer_ and waiting for more could stall.
  if (buffer_.size() > 0) return ReadHeader();  // the next request is here already
  step_ = Step::Idle;
  // Waiting for the first bytes has its own deadline, and the header's deadline starts only when
  // they are there. The first request of a connection skips this wait and goes straight to
  // ReadHeader.
  Lowest().expires_after(std::chrono::seconds(context_.config.keepAliveSeconds));
  stream_.async_read_some(buffer_.prepare(kFirstRead),
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->buffer_.commit(n);
                            if (ec) return self->Close();
                            self->ReadHeader();
                          });
}

template <class Stream>
void HttpSession<Stream>::ReadHeader() {
  step_ = Step::Header;
  // A parser takes one message only, hence a new one for each request, while buffer_ stays and
  // carries over bytes already read.
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_.config.maxHeaderBytes));
  parser_->body_limit(context_.config.maxBodyBytes);
  // One deadline for the whole header, however slowly its bytes come.
  Lowest().expires_after(std::chrono::seconds(context_.config.headerTimeoutSeconds));
  bhttp::async_read_header(
      stream_, buffer_, *parser_,
      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
}

template <class Stream>
void HttpSession<Stream>::OnHeader(beast::error_code ec) {
  if (ec == bhttp::error::header_limit) return Refuse(431, "The request header is too large.");
  // A Content-Length above the cap shows here, before the body is read; a chunked body can pass
  // the cap only while being read, in OnBody.
  if (ec == bhttp::error::body_limit) return Refuse(413, "The request body is too large.");
  if (IsBadRequest(ec)) return Refuse(400, "Bad request.");
  if (ec) return Close();
  const auto& request = parser_->get();
  if (std::distance(request.begin(), request.end()) > context_.config.maxHeaderCount)
    return Refuse(431, "The request has too many header fields.");
  // The parser is done when the request has no body.
  if (parser_->is_done()) return Handle();
  if (beast::iequals(request[bhttp::field::expect], "100-continue")) {
    // The client waits for this before it sends the body.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    Lowest().expires_after(std::chrono::seconds(context_.config.bodyTimeoutSeconds));
    // The text is static because the write outlives this call and only refers to its bytes.
    return asio::async_write(stream_, asio::buffer(kContinue),
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec) return self->Close();
                               self->ReadBody();
                             });
  }
  ReadBody();
}

template <class Stream>
void HttpSession<Stream>::ReadBody() {
  step_ = Step::Body;
  Lowest().expires_after(std::chrono::seconds(context_.config.bodyTimeoutSeconds));
  bhttp::async_read(stream_, buffer_, *parser_,
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

template <class Stream>
void HttpSession<Stream>::OnBody(beast::error_code ec) {
  if (ec == bhttp::error::body_limit) return Refuse(413, "The request body is too large.");
  if (IsBadRequest(ec)) return Refuse(400, "Bad request.");
  if (ec) return Close();
  Handle();
}

template <class Stream>
void HttpSession<Stream>::Refuse(int status, const std::string& message) {
  // After a refusal it is unknown where the next request would begin, so the connection can't be
  // used again. unread_ makes Close linger, and head_, which may be left from an earlier request,
  // is cleared so that the message is sent.
  keepAlive_ = false;
  unread_ = true;
  head_ = false;
  if (parser_ && parser_->is_header_done()) {
    method_ = std::string(parser_->get().method_string());
    path_ = PathOf(parser_->get().target());
  } else {
    method_ = "-";
    path_ = "-";
  }
  started_ = std::chrono::steady_clock::now();
  Write(Response::Error(status, "http", message));
}

template <class Stream>
void HttpSession<Stream>::Handle() {
  step_ = Step::Handling;
  auto& request = parser_->get();
  keepAlive_ = request.keep_alive();
  version_ = request.version();
  head_ = request.method() == bhttp::verb::head;
  method_ = std::string(request.method_string());
  path_ = PathOf(request.target());
  started_ = std::chrono::steady_clock::now();
  Request r{method_,  path_,      std::string(request[bhttp::field::authorization]), std::move(request.body()),
            address_, MakeLater()};
  // What is still needed has been copied to members or moved into r, so the parser's memory is
  // freed before the route runs; `request` must not be used from here on.
  parser_.reset();
  Response answer;
  try {
    answer = context_.routes.Handle(r);
  } catch (const std::exception&) {
    answer = Response::Error(500, "server", "The server failed.");
  }
  if (answer.later) {
    // No operation of the session itself is pending now. Only the timer set through Later::after
    // keeps it alive, so a route must have set it before returning a later answer.
    step_ = Step::Later;
    return;
  }
  Write(std::move(answer));
}

template <class Stream>
std::shared_ptr<Later> HttpSession<Stream>::MakeLater() {
  auto later = std::make_shared<Later>();
  // Weak, so a Later that outlives the connection doesn't hold it open; its calls then do nothing.
  std::weak_ptr<HttpSession> weak = this->shared_from_this();
  later->after = [weak](double seconds, std::function<void()> then) {
    if (auto self = weak.lock())
      asio::dispatch(self->stream_.get_executor(),
                     [self, seconds, then = std::move(then)]() mutable { self->After(seconds, std::move(then)); });
  };
  later->answer = [weak](Response response) {
    if (auto self = weak.lock())
      asio::dispatch(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        // Only the first answer is sent: a second one, or one that comes after OnStop's 503, finds
        // another step and is dropped. So would an answer given while the route is still running.
        if (self->step_ == Step::Later) self->Write(std::move(response));
      });
  };
  return later;
}

template <class Stream>
void HttpSession<Stream>::After(double seconds, std::function<void()> then) {
  // Handling is allowed too: a route that calls Later::after on the strand gets here at once,
  // before Handle has moved on to Later.
  if (step_ != Step::Later && step_ != Step::Handling) return;
  // There is one timer, so a new wait cancels the pending one, whose `then` is not run.
  timer_.expires_after(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  timer_.async_wait([self = this->shared_from_this(), then = std::move(then)](beast::error_code ec) {
    if (ec || self->context_.stopping || self->step_ != Step::Later) return;
    then();
  });
}

template <class Stream>
void HttpSession<Stream>::Write(Response response) {
  step_ = Step::Writing;
  ++requests_;
  answer_.emplace();
  answer_->version(version_);
  answer_->result(static_cast<unsigned>(response.status));
  if (!response.contentType.empty() && response.status != 204)
    answer_->set(bhttp::field::content_type, response.contentType);
  // With a limit of 2, the first answer keeps the connection (1 < 2) and the second announces its
  // close.
  answer_->keep_alive(keepAlive_ && !context_.stopping && requests_ < context_.config.keepAliveMaxRequests);
  answer_->body() = std::move(response.body);
  answer_->prepare_payload();
  if (response.status == 204) answer_->erase(bhttp::field::content_length);
  if (head_) {  // the length of the body a GET would get, and no body
    auto length = answer_->body().size();
    answer_->body().clear();
    answer_->content_length(length);
  }
  // The time logged ends here, before the answer is sent, so a slow client doesn't lengthen it.
  LogAnswer(response.status);
  // The serializer refers to *answer_ and doesn't copy it, so answer_ must stay in place until the
  // serializer is reset.
  serializer_.emplace(*answer_);
  WriteSome();
}

// A large answer (a sound file) to a slow client may take long: what is timed is each write.
template <class Stream>
void HttpSession<Stream>::WriteSome() {
  Lowest().expires_after(std::chrono::seconds(context_.config.bodyTimeoutSeconds));
  bhttp::async_write_some(stream_, *serializer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
    if (!ec && !self->serializer_->is_done()) return self->WriteSome();
    bool again = !ec && self->answer_->keep_alive();
    self->serializer_.reset();
    self->answer_.reset();
    if (!again) return self->Close();
    self->WaitForRequest();
  });
}

template <class Stream>
void HttpSession<Stream>::Close() {
  // Several paths may end here; only the first does the closing.
  if (step_ == Step::Closing) return;
  step_ = Step::Closing;
  timer_.cancel();
  if constexpr (kTls<Stream>) {
    // The shutdown also waits for the client's own goodbye, hence the deadline. After a refusal or
    // an unfinished handshake the connection is half-closed below instead.
    if (handshaken_ && !unread_) {  // the client learns the answer was whole
      Lowest().expires_after(kLinger);
      return stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Lowest().close(); });
    }
  }
  beast::error_code ec;
  auto& socket = Lowest().socket();
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  // Unread bytes at close would reset the connection and could take the answer with them: the
  // client gets a moment to read it, while nothing more is read from it.
  if (!ec && (unread_ || socket.available(ec) > 0)) {
    Lowest().expires_never();
    timer_.expires_after(kLinger);
    timer_.async_wait([self = this->shared_from_this()](beast::error_code) { self->Lowest().close(); });
    return;
  }
  Lowest().close();
}

template <class Stream>
void HttpSession<Stream>::OnStop() {
  switch (step_) {
    case Step::Later:
      timer_.cancel();
      keepAlive_ = false;
      Write(Response::Error(503, "unavailable", "The server is shutting down."));
      break;
    case Step::Handling:
    case Step::Writing:
      break;  // the answer goes out, then the connection closes
    case Step::Closing:
      Lowest().close();
      break;
    default:
      // The cancelled operation completes with an error that is no bad request, so its handler
      // goes to Close.
      Lowest().cancel();  // the pending read ends, and with it the connection
      break;
  }
}

template <class Stream>
void HttpSession<Stream>::LogAnswer(int status) {
  if (!context_.config.logRequests || !context_.log) return;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
  char line[256];
  // snprintf cuts a line that is too long for the buffer instead of writing past it.
  std::snprintf(line, sizeof line, "%s %s %d %.2f ms %s", LoggablePath(method_).c_str(), LoggablePath(path_).c_str(),
                status, ms, address_.c_str());
  context_.log(line);
}

// The header declares these instances extern, so the member definitions can stay in this file;
// another stream type needs a line in both places.
template class HttpSession<PlainStream>;
template class HttpSession<TlsStream>;

}  // namespace hummbox::server::http
