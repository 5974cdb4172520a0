/*
 * Feeds JSON text to CloudItem and checks what each typed reader makes of it. A value of the wrong
 * kind or out of range throws InvalidDataException; null reads as no value for text and objects
 * but is refused as an integer.
 */
#include <gtest/gtest.h>

#include "platform/cloud/CloudItem.h"
#include "platform/engine/Exceptions.h"

using hummbox::cloud::CloudItem;
using hummbox::engine::InvalidDataException;

namespace {

TEST(CloudItem, Int32ReadsOnlyIntegersInRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {{"5", true, 5},
               {"-2147483648", true, INT32_MIN},
               {"2147483647", true, INT32_MAX},
               {"2147483648", false, 0},
               {"-2147483649", false, 0},
               {"9223372036854775807", false, 0},
               {"18446744073709551615", false, 0},
               {"5.0", false, 0},
               {"\"5\"", false, 0},
               {"null", false, 0},
               {"true", false, 0},
               {"[5]", false, 0}};
  // Values past 32 bits must be refused, not cut: 18446744073709551615 would otherwise turn into
  // -1.
  for (const auto& c : cases) {
    CloudItem item("PlayerTickets", c.text);
    if (c.ok)
      EXPECT_EQ(item.AsInt32(), c.value) << c.text;
    else
      EXPECT_THROW(item.AsInt32(), InvalidDataException) << c.text;
  }
  // EXPECT_THROW does not look at the message, so it is caught here; the table has already shown
  // that null throws.
  try {
    CloudItem("PlayerTickets", "null").AsInt32();
  } catch (const InvalidDataException& e) {
    EXPECT_STREQ(e.what(), "The cloud record \"PlayerTickets\" is not a 32-bit integer.");
  }
}

TEST(CloudItem, TextAndObjectReadNullAsNoneAndRefuseOtherKinds) {
  EXPECT_EQ(CloudItem("k", R"(" Ann ")").AsText(), " Ann ");
  EXPECT_EQ(CloudItem("k", "null").AsText(), std::nullopt);
  EXPECT_THROW(CloudItem("k", "5").AsText(), InvalidDataException);
  EXPECT_EQ(CloudItem("k", "null").AsObject(), std::nullopt);
  EXPECT_THROW(CloudItem("k", "[]").AsObject(), InvalidDataException);
  EXPECT_THROW(CloudItem("k", "{").AsJson(), InvalidDataException);
  // Member order and 64-bit integers come through the ordered reader intact.
  auto o = CloudItem("k", R"({"z":9223372036854775806,"a":253402300799})").AsObject();
  // "z" stays ahead of "a", and 9223372036854775806 keeps its last digit, which a double would
  // round to ...808.
  EXPECT_EQ(o->dump(), R"({"z":9223372036854775806,"a":253402300799})");
  EXPECT_TRUE(CloudItem("k", " null ").IsNull());
}

}  // namespace
