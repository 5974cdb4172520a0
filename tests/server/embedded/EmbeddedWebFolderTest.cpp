// The sound pack's web folder inside the game's process: served over HTTPS with a certificate
// made owner-only on first start and kept for the next, trusted only when given as the one to trust.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/http/HttpClient.h"
#include "server/embedded/EmbeddedWebFolder.h"

using namespace hummbox;

namespace {

// Starts the web folder twice on the same data: first to check what it serves and how its key is
// stored, then to see that a new instance takes up the same certificate.
TEST(EmbeddedWebFolder, ServesTheFolderOverHttpsWithItsOwnKeptCertificate) {
  engine::TempFolder temp("embedded-web");
  std::filesystem::create_directories(temp.path() / "web");
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // anything serves it.
  std::ofstream(temp.path() / "web" / "version.txt") << "5\n";
  auto backend = std::make_shared<server::embedded::EmbeddedBackend>();
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  engine::DeviceScope scope(device);
  http::HttpClient client(device);
  // Steps the party while a real request runs. A status of -1 means no completed task, which keeps
  // it apart from 404, an answer from the server, and from 0, where no HTTP answer came.
  auto get = [&](const std::string& url, const std::string& ca) {
    auto task = client.SendAsync({.url = url, .timeoutSeconds = 5, .caFile = ca});
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return task.IsCompletedSuccessfully() ? task.Result() : http::HttpResponse{-1, "", "not completed"};
  };

  std::string certificate;
  {
    server::embedded::EmbeddedWebFolder folder(backend, temp.path() / "web", temp.path() / "data" / "tls");
    // rfind with position 0 is a prefix test; the port after it varies.
    ASSERT_EQ(folder.Url().rfind("https://127.0.0.1:", 0), 0u) << folder.Url();
    auto answer = get(folder.Url() + "version.txt", folder.CertificateFile().string());
    EXPECT_TRUE(answer.Ok()) << answer.error;
    EXPECT_EQ(answer.body, "5\n");
    EXPECT_EQ(get(folder.Url() + "missing.ogg", folder.CertificateFile().string()).status, 404);
    // The system's roots do not know it.
    EXPECT_EQ(get(folder.Url() + "version.txt", "").status, 0);
    struct stat key {
    }, dir{};
    ASSERT_EQ(::stat((temp.path() / "data" / "tls" / "loopback-key.pem").c_str(), &key), 0);
    ASSERT_EQ(::stat((temp.path() / "data" / "tls").c_str(), &dir), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner
    // alone, plus search on the folder.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    certificate = engine::ReadWholeFile(folder.CertificateFile()).value_or("");
  }
  server::embedded::EmbeddedWebFolder again(backend, temp.path() / "web", temp.path() / "data" / "tls");
  // The two fallbacks differ, so a pair of failed reads cannot pass as an unchanged certificate.
  EXPECT_EQ(engine::ReadWholeFile(again.CertificateFile()).value_or("-"), certificate);
  EXPECT_TRUE(get(again.Url() + "version.txt", again.CertificateFile().string()).Ok());
}

}  // namespace
