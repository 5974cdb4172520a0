#include <gtest/gtest.h>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/share/ShareSheet.h"

using namespace hummbox;

namespace {

class ShareSheetTest : public ::testing::Test {
 protected:
  ShareSheetTest() {
    sheet.SetClipboard([this](const std::string& text) {
      clipboard = text;
      return true;
    });
  }
  engine::Party party;
  engine::Device& dev = party.AddDevice("phone");
  share::ShareSheet& sheet = share::ShareSheet::Of(dev);
  std::string clipboard;
};

TEST_F(ShareSheetTest, ImageAndMessageLandInTheSharedFolderAndOnTheClipboard) {
  auto image = dev.app().persistentDataPath() / "Hummbox_Share.png";
  std::string err;
  ASSERT_TRUE(engine::WriteFileAtomically(image, std::string("\x89PNG\r\n\x1a\n-pixels", 15), err));
  const std::string message = "🎤 Join my Hummbox!\n\nParty Code: ABC123";
  for (int i = 0; i < 2; ++i) {  // a second share of the same name replaces the first
    auto r = sheet.ShareImage(image, message, "🎤 Hummbox!");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.image, dev.app().persistentDataPath() / "Shared" / "Hummbox_Share.png");
    EXPECT_EQ(engine::ReadWholeFile(r.image), engine::ReadWholeFile(image));
    EXPECT_EQ(engine::ReadWholeFile(r.text), "🎤 Hummbox!\n\n" + message + "\n");
  }
  EXPECT_EQ(clipboard, message);
  EXPECT_TRUE(dev.log().ContainsPrefix("[ShareSheet] Shared "));
}

TEST_F(ShareSheetTest, AMissingImageIsAWarningAndLeavesNothingBehind) {
  auto r = sheet.ShareImage(dev.app().persistentDataPath() / "nope.png", "hi", "title");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(std::filesystem::exists(sheet.folder() / "nope.txt"));
  EXPECT_TRUE(clipboard.empty());
  EXPECT_EQ(dev.log().Lines(engine::LogLevel::Warning).size(), 1u);
  EXPECT_EQ(sheet.shares().size(), 1u);
}

}  // namespace
