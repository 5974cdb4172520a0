#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/engine/Party.h"
#include "platform/sessions/DeviceCredential.h"
#include "platform/sessions/OnlineServices.h"

using namespace hummbox;

namespace {

TEST(DeviceCredential, KeptOwnerOnlyAndApartPerBackend) {
  auto folder = std::filesystem::temp_directory_path() / ("hummbox-cred-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  sessions::DeviceCredential embedded(folder, "embedded"), server(folder, "https://play.example");
  EXPECT_NE(embedded.path(), server.path());
  EXPECT_FALSE(embedded.Load());
  std::string error;
  ASSERT_TRUE(embedded.Store(std::string(64, 'a'), error)) << error;
  ASSERT_TRUE(embedded.Store(std::string(64, 'b'), error)) << error;  // replaced whole
  EXPECT_EQ(embedded.Load(), std::string(64, 'b'));
  EXPECT_FALSE(server.Load());
  struct stat st {};
  ASSERT_EQ(::stat(embedded.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(sessions::DeviceCredential(folder, "embedded").path(), embedded.path());  // the same name every run
  std::filesystem::remove_all(folder);
}

TEST(OnlineServices, ADeviceWithoutThemSaysSo) {
  engine::Party party;
  auto& d = party.AddDevice("a");
  EXPECT_EQ(sessions::OnlineServices::Find(d), nullptr);
  try {
    sessions::OnlineServices::Of(d);
    ADD_FAILURE();
  } catch (const engine::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "The online services are not set up on this device.");
  }
}

}  // namespace
