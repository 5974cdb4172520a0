#include <gtest/gtest.h>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/settings/ServiceSettings.h"

using namespace hummbox;
using settings::ServiceSettings;

namespace {

TEST(ServiceSettingsTest, DeviceFileWinsSectionWholeThenShippedFilesThenNothing) {
  engine::Party party;
  auto& dev = party.AddDevice("phone");
  auto shipped = dev.app().persistentDataPath() / "assets" / "services.json";
  auto broken = dev.app().persistentDataPath() / "broken.json";
  std::string err;
  ASSERT_TRUE(engine::WriteFileAtomically(dev.app().persistentDataPath() / ServiceSettings::kFileName,
                                          R"({"ads": {"interstitialUnitId": "mine"}, "store": 3})", err));
  ASSERT_TRUE(engine::WriteFileAtomically(broken, "{ not json", err));
  ASSERT_TRUE(engine::WriteFileAtomically(
      shipped, R"({"ads": {"interstitialUnitId": "shipped", "rewardedUnitId": "r"}, "store": {"webHost": "h"}})", err));
  auto& s = ServiceSettings::Of(dev);
  s.AddFile(dev.app().persistentDataPath() / "missing.json");
  s.AddFile(broken);
  s.AddFile(shipped);

  EXPECT_EQ(s.Section("ads"), (nlohmann::json{{"interstitialUnitId", "mine"}}));  // whole, not merged
  EXPECT_EQ(settings::ReadString(s.Section("store"), "webHost"), "h");            // a non-object is no section
  EXPECT_TRUE(s.Section("analytics").empty());
  EXPECT_GE(dev.log().Lines(engine::LogLevel::Warning).size(), 1u);

  s.Override("ads", {{"interstitialUnitId", "test"}});
  EXPECT_EQ(settings::ReadString(s.Section("ads"), "interstitialUnitId"), "test");
  EXPECT_EQ(settings::ReadNumber(s.Section("ads"), "interstitialUnitId", 2.5), 2.5);  // wrong type: default
}

TEST(ServiceSettingsTest, AnOutOfRangeNumberCostsOnlyItsOwnMember) {
  engine::Party party;
  auto& dev = party.AddDevice("phone");
  std::string err;
  ASSERT_TRUE(engine::WriteFileAtomically(
      dev.app().persistentDataPath() / ServiceSettings::kFileName,
      R"({"ads": {"loadSeconds": 1e400, "sdkKey": "k"}, "store": {"detailsLink": "x{99999999999999999999999}"}})",
      err));
  auto& s = ServiceSettings::Of(dev);
  EXPECT_EQ(settings::ReadString(s.Section("ads"), "sdkKey"), "k");
  EXPECT_EQ(settings::ReadNumber(s.Section("ads"), "loadSeconds", 2), 2);
  EXPECT_EQ(settings::ReadString(s.Section("store"), "detailsLink"), "x{99999999999999999999999}");
  auto warnings = dev.log().Lines(engine::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);  // told once, however often the sections are read
  EXPECT_NE(warnings[0].find("1e400"), std::string::npos);
}

}  // namespace
