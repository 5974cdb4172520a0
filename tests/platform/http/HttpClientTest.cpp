// HttpClient against a cpp-httplib server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/http/HttpClient.h"

using namespace hummbox;

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    server.Post("/echo", [](const httplib::Request& q, httplib::Response& r) {
      r.status = 201;
      r.set_content(q.method + " " + q.get_header_value("X-Test") + " " + q.body, "text/plain");
    });
    server.Get("/bom",
               [](const httplib::Request&, httplib::Response& r) { r.set_content("\xEF\xBB\xBFv1", "text/plain"); });
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(std::string(5000, 'b'), "application/octet-stream");
    });
    // Chunked, so no length is declared up front and only the running count can stop it.
    server.Get("/stream", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        std::string chunk(1000, 's');
        for (int i = 0; i < 5; ++i) sink.write(chunk.data(), chunk.size());
        sink.done();
        return true;
      });
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      r.set_content("late", "text/plain");
    });
    server.Get("/to-http",
               [](const httplib::Request&, httplib::Response& r) { r.set_redirect("http://127.0.0.1:1/ok"); });
    server.set_keep_alive_timeout(1);  // so that stopping does not wait long for idle connections
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Steps the device in real time until the answer is there (at most 10 s).
  http::HttpResponse Await(engine::Task<http::HttpResponse> task) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return task.IsCompletedSuccessfully() ? task.Result() : http::HttpResponse{-1, "", "not completed"};
  }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  engine::DeviceScope scope{device};
  http::HttpClient client{device};
};

TEST_F(HttpClientTest, AnswersCarryStatusBodyAndArriveOnALaterFrame) {
  auto task = client.SendAsync({.url = Url("/ok")});
  EXPECT_FALSE(task.IsCompleted());
  auto ok = Await(task);
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "hello");

  auto echo = Await(client.SendAsync(
      {.method = "POST", .url = Url("/echo"), .headers = {{"X-Test", "yes"}}, .body = std::string("a\0b", 3)}));
  EXPECT_EQ(echo.status, 201);
  EXPECT_EQ(echo.body, std::string("POST yes a\0b", 12));

  auto missing = Await(client.SendAsync({.url = Url("/missing")}));
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(missing.Ok());
  EXPECT_TRUE(missing.error.empty());
}

TEST_F(HttpClientTest, TimeOutsRedirectsAndPlainHttpElsewhereFail) {
  auto slow = Await(client.SendAsync({.url = Url("/slow"), .timeoutSeconds = 1}));
  EXPECT_EQ(slow.status, 0);
  EXPECT_FALSE(slow.error.empty());

  // A redirect is never followed from or to plain HTTP.
  auto redirect = Await(client.SendAsync({.url = Url("/to-http"), .maxRedirects = 3}));
  EXPECT_EQ(redirect.status, 0);
  EXPECT_FALSE(redirect.Ok());

  for (std::string url : {"http://192.0.2.1/x", "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    auto refused = Await(client.SendAsync({.url = url}));
    EXPECT_EQ(refused.status, 0) << url;
    EXPECT_FALSE(refused.error.empty()) << url;
  }
  std::string why;
  EXPECT_TRUE(http::HttpClient::IsAllowedUrl("https://play.example/v1", why));
  EXPECT_TRUE(http::HttpClient::IsAllowedUrl("http://localhost:8080", why));
  EXPECT_TRUE(http::HttpClient::IsAllowedUrl("http://[::1]:8080", why));
  EXPECT_FALSE(http::HttpClient::IsAllowedUrl("http://127.0.0.1.example/", why));
}

TEST_F(HttpClientTest, HttpsChecksTheCertificateAndHostName) {
  auto dir = std::filesystem::temp_directory_path() / ("hummbox-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
      "subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a test certificate";
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("secure", "text/plain"); });
  tls.set_keep_alive_timeout(1);
  int tlsPort = tls.bind_to_any_port("127.0.0.1");
  std::thread t([&] { tls.listen_after_bind(); });
  std::string base = "https://127.0.0.1:" + std::to_string(tlsPort);
  auto untrusted = Await(client.SendAsync({.url = base + "/ok", .timeoutSeconds = 5}));
  EXPECT_EQ(untrusted.status, 0);  // self-signed: refused
  auto trusted = Await(client.SendAsync({.url = base + "/ok", .timeoutSeconds = 5, .caFile = cert}));
  EXPECT_EQ(trusted.status, 200) << trusted.error;
  EXPECT_EQ(trusted.body, "secure");
  auto wrongName = Await(client.SendAsync(
      {.url = "https://localhost:" + std::to_string(tlsPort) + "/ok", .timeoutSeconds = 5, .caFile = cert}));
  EXPECT_EQ(wrongName.status, 0);  // the certificate names 127.0.0.1 only
  tls.stop();
  t.join();
  std::filesystem::remove_all(dir);
}

TEST_F(HttpClientTest, BodiesStreamIntoFilesUnderACapAndACutShortAnswerFails) {
  engine::TempFolder temp("http-body");
  auto file = temp.path() / "big.bin";
  auto saved = Await(client.SendAsync({.url = Url("/big"), .bodyFile = file, .maxBodyBytes = 5000}));
  EXPECT_TRUE(saved.Ok()) << saved.error;
  EXPECT_TRUE(saved.body.empty());
  EXPECT_EQ(engine::ReadWholeFile(file), std::string(5000, 'b'));

  for (const char* path : {"/big", "/stream"}) {
    auto capped = Await(client.SendAsync({.url = Url(path), .bodyFile = file, .maxBodyBytes = 4999}));
    EXPECT_EQ(capped.error, "the answer is larger than 4999 bytes") << path;
    EXPECT_FALSE(capped.Ok());
  }
  auto unwritable = Await(client.SendAsync({.url = Url("/big"), .bodyFile = temp.path() / "no" / "such"}));
  EXPECT_FALSE(unwritable.Ok());

  EXPECT_EQ(Await(client.SendAsync({.url = Url("/bom")})).Text(), "v1");

  // Declares 100 bytes, sends 5 and hangs up.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::thread cut([fd] {
    int c = ::accept(fd, nullptr, nullptr);
    char request[2048];
    (void)::recv(c, request, sizeof request, 0);
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
    (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
    ::close(c);
  });
  auto partial = Await(client.SendAsync(
      {.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x", .timeoutSeconds = 5}));
  cut.join();
  ::close(fd);
  EXPECT_EQ(partial.status, 0);
  EXPECT_FALSE(partial.error.empty());
}

TEST_F(HttpClientTest, AbortingEndsTheTasksCancelled) {
  auto task = client.SendAsync({.url = Url("/slow"), .timeoutSeconds = 5});
  party.StepFrame();
  EXPECT_EQ(client.InFlight(), 1u);
  client.AbortAll();
  EXPECT_TRUE(task.IsCanceled());
}

}  // namespace
