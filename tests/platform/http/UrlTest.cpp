// Addresses parsed, resolved and escaped the way the requests read them.
#include <gtest/gtest.h>

#include "platform/http/Url.h"

namespace hummbox::http {
namespace {

TEST(Url, ParsesAbsoluteAddressesAndResolvesReferencesAgainstThem) {
  Url base, out;
  std::string error;
  ASSERT_TRUE(Url::Parse("HTTPS://host.example:8443/sounds/", base, error)) << error;
  EXPECT_EQ(base.Scheme(), "https");
  const std::pair<const char*, const char*> cases[] = {
      {"version.txt", "https://host.example:8443/sounds/version.txt"},
      {"animals/Dog.Bark.mp3", "https://host.example:8443/sounds/animals/Dog.Bark.mp3"},
      {"../up.txt", "https://host.example:8443/up.txt"},
      {"/root.txt", "https://host.example:8443/root.txt"},
      {"tiere/Kätzchen.ogg", "https://host.example:8443/sounds/tiere/K%c3%a4tzchen.ogg"},
      {"http://elsewhere/x", "http://elsewhere/x"},
  };
  for (const auto& [relative, expected] : cases) {
    ASSERT_TRUE(base.Resolve(relative, out, error)) << relative << ": " << error;
    EXPECT_EQ(out.Text(), expected) << relative;
  }
  for (const char* bad : {"sounds/", "", "https://"}) {
    EXPECT_FALSE(Url::Parse(bad, out, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Url, EscapesAllButTheUnreservedCharacters) {
  EXPECT_EQ(Url::EscapeDataString("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(Url::EscapeDataString("1.0 beta/2?&=#%+"), "1.0%20beta%2F2%3F%26%3D%23%25%2B");
  EXPECT_EQ(Url::EscapeDataString("ä"), "%C3%A4");
}

}  // namespace
}  // namespace hummbox::http
