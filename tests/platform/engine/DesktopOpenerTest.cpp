// What the desktop opener hands on: web addresses only, as one argument, nothing a setting could
// turn into an option, a local file or a second argument.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/DesktopOpener.h"

namespace hummbox::engine {
namespace {

TEST(DesktopOpener, OnlyPlainWebAddressesAreHandedOn) {
  struct Case {
    std::string url;
    bool open;
  } cases[] = {
      {"https://hummbox.invalid/privacy", true},
      {"http://127.0.0.1:8080/privacy?lang=en#top", true},
      {"", false},
      {"--help", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a.invalid/ --new-window", false},
      {"https://a.invalid/\n--x", false},
      {std::string("https://a.invalid/\0x", 19), false},
      {"HTTPS://A.INVALID/", false},
      {"https://" + std::string(3000, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.open) << c.url;
}

}  // namespace
}  // namespace hummbox::engine
