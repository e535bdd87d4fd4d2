// A channel and a number as typed on a command line.
#include "link/channel_value.h"

#include <gtest/gtest.h>

namespace k5861 {
namespace {

// Runs a table of typed texts through ParseChannelValue: the number must be finite and take up all
// the text after the equals sign, so "Ua=5V", "Ua= 5" and "Ua=nan" are refused, as is an empty
// channel or number.
TEST(ParseChannelValueTest, TakesChannelEqualsNumber) {
  struct Case {
    const char* text;
    bool ok;
    const char* channel;
    double value;
  };
  const Case cases[] = {
      {"Ua=230", true, "Ua", 230.0}, {"F=-0.5", true, "F", -0.5}, {"I=1e1", true, "I", 10.0},
      {"U=0", true, "U", 0.0},       {"Ua=", false, "", 0},       {"=5", false, "", 0},
      {"Ua", false, "", 0},          {"Ua=5V", false, "", 0},     {"Ua=nan", false, "", 0},
      {"Ua=inf", false, "", 0},      {"Ua= 5", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseChannelValue(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    // A refused text leaves no parsed value to look into.
    if (!c.ok) continue;
    EXPECT_EQ(parsed->channel, c.channel);
    EXPECT_EQ(parsed->value, c.value);
  }
}

}  // namespace
}  // namespace k5861
