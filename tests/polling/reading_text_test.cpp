#include "polling/reading_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace k5861 {
namespace {

struct NumberCase {
  double value;
  const char* separator;
  const char* expected;
};

TEST(FormatReadingNumber, FormatsLikeFixedThreeDecimalsRoundingHalvesAwayFromZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {1.5, ".", "1.500     "},
      {-75.0, ".", "-75.000   "},
      {0.0, ".", "0.000     "},
      {-0.0, ".", "0.000     "},
      // Exact ties go away from zero (printf would give 0.062, 0.312 and -2.438 / 0.188).
      {0.0625, ".", "0.063     "},
      {-0.0625, ".", "-0.063    "},
      {0.3125, ".", "0.313     "},
      {-2.4375, ".", "-2.438    "},
      // Just below a tie: decided on the exact expansion, not on a nudged double.
      {0.0625 - std::ldexp(1.0, -30), ".", "0.062     "},
      // Rounds to zero: no minus sign.
      {-std::ldexp(1.0, -12), ".", "0.000     "},
      {-std::ldexp(1.0, -10), ".", "-0.001    "},
      {std::numeric_limits<double>::denorm_min(), ".", "0.000     "},
      // Carry from the thousandths into the integer part.
      {1024.0 - std::ldexp(1.0, -11), ".", "1024.000  "},
      // Wider than ten characters: never cut.
      {123456789.5, ".", "123456789.500"},
      {32767.0 * std::ldexp(1.0, 44), ".", "576443160117379072.000"},
      {999999999999999872.0, ".", "999999999999999872.000"},
      // The user's separator, counted as one character even when it takes two bytes.
      {1.5, ",", "1,500     "},
      {-75.0, "\u066B", "-75\u066B000   "},
      {1.5, "", "1.500     "},
      // Beyond 18 integer digits: scientific, exact, halves away from zero.
      {1e18, ".", "1.000e+18 "},
      {1.2345e18, ".", "1.235e+18 "},
      {-1.2345e18, ",", "-1,235e+18"},
      {9.9996e19, ".", "1.000e+20 "},
      {std::numeric_limits<double>::max(), ".", "1.798e+308"},
      {std::nan(""), ".", "nan       "},
      {inf, ".", "inf       "},
      {-inf, ".", "-inf      "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReadingNumber(c.value, c.separator), c.expected)
        << "value " << c.value << " separator '" << c.separator << "'";
  }
}

TEST(ReadingText, PutsPrefixNumberAndUnitTogether) {
  struct Case {
    const char* prefix;
    double value;
    const char* unit;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"Ia = ", 1.5, "A", ".", "Ia = 1.500     A"},
      {"P = ", -75.0, "Wt", ".", "P = -75.000   Wt"},
      {"Kн = ", 100.0, "", ".", "Kн = 100.000   "},
      {"Imax = ", 5.0, "A", ",", "Imax = 5,000     A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadingText(c.prefix, c.value, c.unit, c.separator), c.expected);
}

}  // namespace
}  // namespace k5861
