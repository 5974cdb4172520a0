// hummbox-server against clients that misbehave on purpose, each test with a server of its own on
// loopback: headers sent a byte at a time, connections that send nothing (plain and TLS), many
// kept-alive clients, bodies and headers past their caps, malformed framing, quick matches that
// wait; and plain HTTP on an address other machines reach, in a network namespace of the test's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/common/SelfSignedCertificate.h"
#include "tests/server/support/ServerProcess.h"

using namespace hummbox::testing;
using Clock = std::chrono::steady_clock;

namespace {

// A TCP connection to 127.0.0.1 that sends exactly what the test says, when it says.
class RawSocket {
 public:
  // `sendBuffer` limits how many bytes the kernel takes ahead of the server's reading; 0 keeps the
  // system's default. It is set before connecting. When the connect fails the descriptor is
  // dropped: Send then returns false, Answer 0, and ClosedWithin false, so a connection that never
  // opened is not counted as one the server closed.
  explicit RawSocket(int port, int sendBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sendBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) Drop();
  }
  ~RawSocket() { Drop(); }
  // The destructor closes the descriptor, so a copy would close it a second time. This also rules
  // out moves, which is why the tests hold these sockets through unique_ptr.
  RawSocket(const RawSocket&) = delete;

  bool open() const { return fd_ >= 0; }
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
      // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // connection the server has closed into an error return; without it SIGPIPE would end the
      // test process.
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
  }
  // poll also reports a closed or failed connection, so true means "bytes or the end": the recv
  // that follows tells which. With 0 ms it looks without waiting.
  bool Readable(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&p, 1, ms) > 0;
  }
  // The status of the next whole answer (header and Content-Length body), within `seconds`; 0
  // when the connection closed or nothing came in time.
  int Answer(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::size_t end = std::string::npos;
    // Reads once into `in_`, waiting no longer than what is left of the one deadline for the whole
    // answer. False means that time ran out, the connection closed or the read failed.
    auto fill = [&] {
      int left = static_cast<int>(std::chrono::duration<double, std::milli>(until - Clock::now()).count());
      char buf[4096];
      ssize_t n = left > 0 && Readable(left) ? ::recv(fd_, buf, sizeof buf, 0) : 0;
      if (n > 0) in_.append(buf, static_cast<std::size_t>(n));
      return n > 0;
    };
    while ((end = in_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return 0;
    std::size_t length = 0;
    // 16 is the length of "Content-Length: ". The match has to lie before the header's end, so the
    // same words in a body do not count. Without the field the body is taken as empty.
    if (auto at = in_.find("Content-Length: "); at != std::string::npos && at < end)
      length = std::stoul(in_.substr(at + 16));
    while (in_.size() < end + 4 + length)
      if (!fill()) return 0;
    // 9 is the length of "HTTP/1.1 ", and atoi stops at the space after the number: "HTTP/1.1 200
    // OK" gives 200. Anything else at the start gives -1, which is distinct from the 0 for no
    // answer.
    int status = in_.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(in_.c_str() + 9) : -1;
    // Removes this answer alone, 4 bytes for the blank line included. Bytes of a following answer
    // stay in `in_` for the next call on a kept-alive connection.
    in_.erase(0, end + 4 + length);
    return status;
  }
  // True when the server closes the connection within `seconds` (what it sends is dropped).
  bool ClosedWithin(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    // The loop looks at least once, even when `seconds` is zero or negative. CountClosed needs
    // this for the sockets it reaches after its deadline.
    do {
      char buf[4096];
      // recv gives 0 for an orderly close and -1 for a reset; both count as closed.
      if (Readable(20) && ::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    } while (Clock::now() < until);
    return false;
  }

 private:
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 here a second Drop does nothing, as when the destructor runs after a failed connect.
    fd_ = -1;
  }
  int fd_ = -1;
  std::string in_;
};

class ServerUnderAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("hummbox-attack-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Whatever it went through, the server stops cleanly (and, under the sanitizers, leak-free).
    if (server_ && server_->Started()) {
      EXPECT_EQ(server_->Stop(), 0) << server_->Log();
    }
    // The process object goes before the folder that holds its data and log.
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", (folder_ / "data").string()});
    server_ = std::make_unique<ServerProcess>(HUMMBOX_SERVER_BINARY, args, (folder_ / "server.log").string());
    ASSERT_TRUE(server_->Started()) << server_->Log();
  }
  // A fresh client's GET /v1/status: its status, 0 when it got no answer within 2 s.
  int FreshStatus() {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    auto r = client.Get("/v1/status");
    return r ? r->status : 0;
  }
  // How many of `sockets` the server closes within `seconds` (one deadline for all).
  static int CountClosed(std::vector<std::unique_ptr<RawSocket>>& sockets, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int closed = 0;
    // Each socket gets what is left of the shared deadline. Once that has passed, a socket still
    // gets one look of up to 20 ms, so 64 sockets that stay open add about 1.3 s at most.
    for (auto& s : sockets)
      closed += s->ClosedWithin(std::chrono::duration<double>(until - Clock::now()).count()) ? 1 : 0;
    return closed;
  }
  std::vector<std::unique_ptr<RawSocket>> Connections(int n) {
    std::vector<std::unique_ptr<RawSocket>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<RawSocket>(server_->port()));
    return out;
  }
  // Sends `head`, then `piece` again and again until the server answers (at most `maxBytes`); the
  // status (0: none) and how many bytes had gone when it came.
  std::pair<int, std::size_t> SendUntilAnswered(const std::string& head, const std::string& piece,
                                                std::size_t maxBytes) {
    // The small send buffer keeps `sent` close to what the server has really taken. With a large
    // one, much of the flood could sit in this side's kernel and be counted as sent.
    RawSocket s(server_->port(), 16 * 1024);
    std::size_t sent = 0;
    // `head` is not counted. The loop below pauses up to 2 ms per piece to look for an answer, and
    // ends on an answer, at `maxBytes` or when a send fails.
    s.Send(head);
    while (sent < maxBytes && !s.Readable(2) && s.Send(piece)) sent += piece.size();
    return {s.Answer(3), sent};
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerProcess> server_;
};

// The blank line completes the request, and HTTP/1.1 keeps the connection open afterwards unless
// told otherwise, so the same socket can send this again.
const std::string kStatusRequest = "GET /v1/status HTTP/1.1\r\nHost: hummbox\r\n\r\n";

TEST_F(ServerUnderAttack, HeadersSentAByteAtATimeAreCutAtTheirDeadlineWhileFreshClientsAreAnswered) {
  // 64 slow connections against two threads: if each held a thread while its header trickled in,
  // the fresh clients below would get no answer.
  Start({"--threads", "2", "--header-timeout", "2"});
  auto slow = Connections(64);
  for (auto& s : slow) s->Send("GET /v1/status HTTP/1.1\r\n");
  // 3.5 s runs well past the 2 s header deadline. A byte goes out about every half second, so no
  // connection falls idle; a timeout that started anew with each byte would not fire, and the
  // limit has to cover the header as a whole.
  auto until = Clock::now() + std::chrono::milliseconds(3500);
  int answered = 0, asked = 0;
  while (Clock::now() < until) {
    for (auto& s : slow) s->Send("X");  // never the end of a header line
    ++asked;
    if (FreshStatus() == 200) ++answered;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(answered, asked);
  // The deadline passed more than a second ago, so one more second is enough to see the closes.
  EXPECT_EQ(CountClosed(slow, 1), 64) << "a header trickling in past its deadline is cut";
}

TEST_F(ServerUnderAttack, IdleConnectionsReopenedAsTheyCloseCostTheOthersNothing) {
  Start({"--threads", "2", "--header-timeout", "1"});
  auto idle = Connections(64);
  int reopened = 0, answered = 0, asked = 0;
  // Three seconds against a deadline of 1 s let each of the 64 first connections run out at least
  // once, which is where the minimum of 64 below comes from.
  for (auto until = Clock::now() + std::chrono::seconds(3); Clock::now() < until;) {
    for (auto& s : idle)
      if (s->Readable(0)) {
        // These sockets sent nothing, so one that turns readable has been closed or turned away by
        // the server. Assigning the new socket destroys the old one and closes this side too,
        // which keeps the number of idle connections at 64.
        s = std::make_unique<RawSocket>(server_->port());
        ++reopened;
      }
    ++asked;
    if (FreshStatus() == 200) ++answered;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(answered, asked);
  EXPECT_GE(reopened, 64) << "connections that send nothing are closed at the header deadline";
}

TEST_F(ServerUnderAttack, ConnectionsThatNeverHandshakeAreDroppedAndTlsClientsAreServed) {
  hummbox::server::crypto::SelfSignedCertificate certificate;
  std::string error;
  ASSERT_TRUE(hummbox::server::crypto::SelfSignedCertificate::LoadOrMake(folder_ / "tls", certificate, error)) << error;
  Start({"--threads", "2", "--tls-handshake-timeout", "1", "--tls-cert", certificate.certificateFile().string(),
         "--tls-key", certificate.keyFile().string()});
  // Opened before the TLS client connects, so its three requests are served while 64 connections
  // owe their handshake.
  auto silent = Connections(64);
  httplib::SSLClient client("127.0.0.1", server_->port());
  // The self-signed certificate is its own authority: the client trusts the very file that the
  // server was given.
  client.set_ca_cert_path(certificate.certificateFile().string());
  client.set_connection_timeout(2);
  client.set_read_timeout(2);
  client.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    auto r = client.Get("/v1/status");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->status : -1);
  }
  EXPECT_EQ(CountClosed(silent, 2), 64);

  // TLS 1.2 and up, forward-secret AEAD suites only.
  struct Offer {
    // `maxVersion` is the highest protocol the client offers and `ciphers` its list for TLS 1.2
    // and below. OpenSSL sets TLS 1.3 suites separately, so the list does not decide the first
    // row.
    int maxVersion;
    const char* ciphers;
    bool accepted;
  } offers[] = {
      {TLS1_3_VERSION, "ALL", true},
      {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
      {TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
      {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384", false},  // CBC
      {TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-SHA", false},                      // no forward secrecy
      {TLS1_1_VERSION, "ALL:@SECLEVEL=0", false},
  };
  for (const auto& offer : offers) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Level 0 and a minimum version of 0 (the lowest the library supports) lift the client's own
    // limits. Otherwise OpenSSL could decline old versions or suites on this side, and a failed
    // handshake would say nothing about the server.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, 0);
    SSL_CTX_set_max_proto_version(ctx, offer.maxVersion);
    SSL_CTX_set_cipher_list(ctx, offer.ciphers);
    SSL* ssl = SSL_new(ctx);
    BIO* bio = BIO_new_connect(("127.0.0.1:" + std::to_string(server_->port())).c_str());
    // The connection takes over the BIO, the same one for reading and writing, so SSL_free below
    // frees it and there is no BIO_free.
    SSL_set_bio(ssl, bio, bio);
    // SSL_connect returns 1 when the handshake is complete. 0 and negative values both count as
    // refused.
    EXPECT_EQ(SSL_connect(ssl) == 1, offer.accepted) << offer.ciphers << " up to " << std::hex << offer.maxVersion;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
}

TEST_F(ServerUnderAttack, ManyKeptAliveClientsAreAllAnswered) {
  Start({"--threads", "2", "--max-connections-per-address", "512"});
  auto clients = Connections(256);
  for (int round = 0; round < 3; ++round) {
    // All 256 requests go out before the first answer is read, so they wait on two threads
    // together. Later rounds use the same sockets, which fails if the server closed any after
    // answering.
    for (auto& c : clients) c->Send(kStatusRequest);
    int answered = 0;
    for (auto& c : clients) answered += c->Answer(10) == 200 ? 1 : 0;
    EXPECT_EQ(answered, 256) << "round " << round;
  }
}

TEST_F(ServerUnderAttack, ConnectionsPastTheCapOfOneAddressAreClosedAtOnce) {
  Start({"--max-connections-per-address", "8"});
  // Eight connections fill the cap, so the ninth below has to be closed although it sent nothing.
  auto held = Connections(8);
  RawSocket extra(server_->port());
  EXPECT_TRUE(extra.ClosedWithin(2));
  held.pop_back();
  // Destroying the socket closes this side at once; the server needs a moment to notice and free
  // the place.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FreshStatus(), 200) << "a place freed is a place taken";
}

TEST_F(ServerUnderAttack, BodiesAndHeadersPastTheirCapsAreRefusedWithoutReadingTheRest) {
  Start({"--max-body-bytes", "65536", "--max-header-bytes", "16384"});
  // The chunk's size line is hexadecimal: 1000 is 4096, the length of this string. The closing
  // chunk of size 0 is never sent, so the server cannot wait for the body's end before it answers.
  std::string chunk(4096, 'x');
  auto [bodyStatus, bodySent] =
      SendUntilAnswered("POST /v1/records/save HTTP/1.1\r\nHost: hummbox\r\nTransfer-Encoding: chunked\r\n\r\n",
                        "1000\r\n" + chunk + "\r\n", 64u << 20);
  EXPECT_EQ(bodyStatus, 413) << bodySent;
  // The cap is 64 KiB, 16 chunks. The bound of 1 MiB leaves room for bytes still in the sockets'
  // buffers, yet lies far below the 64 MiB that the loop was ready to send.
  EXPECT_LT(bodySent, 1u << 20) << "the refusal comes after about the cap, not after the whole body";

  // Each line is 9 + 1000 + 2 = 1011 bytes, so about 17 of them pass the cap of 16384. The blank
  // line that would end the header never comes.
  auto [headerStatus, headerSent] = SendUntilAnswered("GET /v1/status HTTP/1.1\r\nHost: hummbox\r\n",
                                                      "X-Flood: " + std::string(1000, 'y') + "\r\n", 64u << 20);
  EXPECT_EQ(headerStatus, 431);
  EXPECT_LT(headerSent, 1u << 20);
}

TEST_F(ServerUnderAttack, MalformedOrOversizedRequestsAreRefusedAtOnce) {
  Start({"--max-header-count", "64", "--max-body-bytes", "65536"});
  std::string manyFields;
  // 100 small fields pass the count of 64 while staying short in bytes, so it is the number of
  // fields that is tested here.
  for (int i = 0; i < 100; ++i) manyFields += "X-F" + std::to_string(i) + ": 1\r\n";
  // The row with a length past the cap sends no body at all: its 413 has to come from the header
  // alone.
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"a length that is no number", "POST /v1/auth/anonymous HTTP/1.1\r\nHost: h\r\nContent-Length: abc\r\n\r\n{}",
       400},
      {"a length and a chunked body",
       "POST /v1/auth/anonymous HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
       "2\r\n{}\r\n0\r\n\r\n",
       400},
      {"two lengths", "POST /v1/auth/anonymous HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       400},
      {"a bad request line", "GET /v1/status HTTP/9\r\nHost: h\r\n\r\n", 400},
      {"too many fields", "GET /v1/status HTTP/1.1\r\n" + manyFields + "\r\n", 431},
      {"a length past the cap", "POST /v1/auth/anonymous HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000\r\n\r\n", 413},
      {"a fine request, for contrast", kStatusRequest, 200},
  };
  for (const auto& c : cases) {
    // A connection for each case, so bytes left over from a refused request cannot be read as the
    // start of the next. A server that closed without answering would give 0 and fail the case.
    RawSocket s(server_->port());
    s.Send(c.request);
    EXPECT_EQ(s.Answer(3), c.status) << c.name;
  }
}

TEST_F(ServerUnderAttack, AQuickMatchWaitsOnATimerAndHoldsNoThread) {
  Start({"--threads", "1", "--room-rate", "0", "--signin-rate", "0"});
  httplib::Client client("127.0.0.1", server_->port());
  client.set_read_timeout(5);
  // A new player's search of 2 s, on a connection of its own.
  auto search = [&] {
    auto signedIn = client.Post("/v1/auth/anonymous", "{}", "application/json");
    EXPECT_TRUE(signedIn && signedIn->status == 200);
    std::string token = signedIn ? nlohmann::json::parse(signedIn->body)["sessionToken"] : "";
    // With createIfNotFound, a search that finds no room by the end of its 2 s makes one, so it
    // ends in 200 as well.
    std::string body =
        R"({"match":{"timeoutSeconds":2,"createIfNotFound":true},"create":{"name":"Room","maxPlayers":4}})";
    // A raw socket sends the request and returns without waiting for the answer, which lets one
    // test thread keep several searches open at once.
    auto s = std::make_unique<RawSocket>(server_->port());
    s->Send("POST /v1/rooms/match HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer " + token +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return s;
  };
  std::vector<std::unique_ptr<RawSocket>> searches;
  for (int i = 0; i < 4; ++i) searches.push_back(search());
  // Long enough for the requests to arrive, and well short of the 2 s that a search lasts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto& s : searches) EXPECT_FALSE(s->Readable(0)) << "still searching";
  EXPECT_EQ(FreshStatus(), 200) << "the one thread is free while four searches wait";
  for (auto& s : searches) EXPECT_EQ(s->Answer(5), 200);

  // A search still waiting when the server stops is answered, and the stop is clean.
  auto last = search();
  // The stop comes with about 1.7 s of the search left, so the 503 is the stop's answer and not
  // the search's own end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server_->Stop(), 0) << server_->Log();
  // The server has exited by now. Its answer is still readable because it waits in this socket's
  // receive buffer.
  EXPECT_EQ(last->Answer(2), 503);
  // The server is already stopped; with the pointer empty, TearDown does not stop it again.
  server_.reset();
}

// Plain HTTP on an address of a network namespace the test makes (not loopback, reached by
// nobody else): refused without --insecure-http, served with it and a warning.
TEST_F(ServerUnderAttack, PlainHttpOffLoopbackNeedsToBeAskedForPlainly) {
  // The process id keeps test processes that run at the same time from using one namespace.
  std::string ns = "hummbox-test-" + std::to_string(::getpid());
  std::string log = (folder_ / "ip.log").string();
  if (RunCommand({"ip", "netns", "add", ns}, log, 10) != 0)
    GTEST_SKIP() << "cannot make a network namespace (needs root and iproute2)";
  // Deletes the namespace on any return from here on, a failed ASSERT included. It is built after
  // the add succeeded, so a skipped test deletes nothing, and it goes before TearDown removes the
  // folder that holds its log.
  struct Namespace {
    std::string name, log;
    ~Namespace() { RunCommand({"ip", "netns", "delete", name}, log, 10); }
  } cleanup{ns, log};
  // The loopback device of a new namespace starts out down, so it has to be brought up before its
  // address can be served.
  ASSERT_EQ(RunCommand({"ip", "-n", ns, "link", "set", "lo", "up"}, log, 10), 0);
  ASSERT_EQ(RunCommand({"ip", "-n", ns, "addr", "add", "10.213.7.1/32", "dev", "lo"}, log, 10), 0);
  // Runs the server inside the namespace until it listens or exits, at most 10 s, then stops it
  // and returns all it printed. `name` keeps the data folder and log of the two runs apart.
  auto serve = [&](std::vector<std::string> more, const std::string& name) {
    std::vector<std::string> argv = {"ip",         "netns",       "exec", ns,       HUMMBOX_SERVER_BINARY,    "--host",
                                     "10.213.7.1", "--http-port", "0",    "--data", (folder_ / name).string()};
    argv.insert(argv.end(), more.begin(), more.end());
    std::string out = (folder_ / (name + ".log")).string();
    auto process = std::make_unique<Subprocess>(argv, out);
    auto read = [&] {
      std::ifstream in(out);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      std::string text = read();
      if (!process->Running() || text.find("listening on") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read once more after the loop: the server may have written its last lines and exited between
    // the loop's read and its check of Running().
    std::string text = read();
    process->Signal(SIGTERM);
    process->Wait(10);
    return text;
  };
  std::string refused = serve({}, "plain");
  EXPECT_EQ(refused.find("listening on"), std::string::npos) << refused;
  EXPECT_NE(refused.find("refusing to serve plain HTTP on 10.213.7.1"), std::string::npos) << refused;
  std::string allowed = serve({"--insecure-http"}, "insecure");
  EXPECT_NE(allowed.find("listening on http://10.213.7.1:"), std::string::npos) << allowed;
  EXPECT_NE(allowed.find("warning: plain HTTP on 10.213.7.1"), std::string::npos) << allowed;
}

}  // namespace
