// Every time the link derives from the baud rate.
#include "link/baud.h"

#include <gtest/gtest.h>

#include "link/serial_port.h"

namespace k5861 {
namespace {

struct RateTimes {
  int baud;
  int c;          // port time-out constant and inter-byte time-out
  int read10;     // longest read of 10 bytes: 20 * 10 + c
  int write8;     // longest write of 8 bytes: 9 * 8 + c
  int wait18;     // Transact wait after the request
  int wait2;      // Transact wait before the second read
  int pollTimer;  // poll timer interval
};

const RateTimes kRates[] = {
    {110, 909, 1109, 981, 1636, 182, 1000}, {150, 667, 867, 739, 1200, 133, 733},
    {300, 333, 533, 405, 600, 67, 367},     {600, 167, 367, 239, 300, 33, 183},
    {1200, 83, 283, 155, 150, 17, 92},      {2400, 42, 242, 114, 75, 8, 46},
    {4800, 21, 221, 93, 38, 4, 23},         {9600, 10, 210, 82, 19, 2, 11},
    {19200, 5, 205, 77, 9, 1, 6},
};

TEST(Baud, TimesAtEveryRate) {
  ASSERT_EQ(std::size(kRates), kBaudRates.size());
  for (std::size_t i = 0; i < std::size(kRates); ++i) {
    const auto& r = kRates[i];
    SCOPED_TRACE(r.baud);
    EXPECT_EQ(kBaudRates[i], r.baud);
    EXPECT_EQ(BaudIndexOf(r.baud), static_cast<int>(i));
    EXPECT_EQ(PortTimeoutConstantMs(r.baud), r.c);
    const SerialTimeouts t = TimeoutsForBaud(r.baud);
    EXPECT_EQ(t.readInterval, r.c);
    EXPECT_EQ(t.readTotalMultiplier, 20);
    EXPECT_EQ(t.readTotalConstant, r.c);
    EXPECT_EQ(t.writeTotalMultiplier, 9);
    EXPECT_EQ(t.writeTotalConstant, r.c);
    EXPECT_EQ(t.readTotalMultiplier * 10 + t.readTotalConstant, r.read10);
    EXPECT_EQ(t.writeTotalMultiplier * 8 + t.writeTotalConstant, r.write8);
    EXPECT_EQ(TransactWaitMs(r.baud), r.wait18);
    EXPECT_EQ(SecondReadWaitMs(r.baud), r.wait2);
    EXPECT_EQ(PollIntervalMs(r.baud), r.pollTimer);
  }
}

// A character's line time at each of the nine rates (10 bits, to the nanosecond below), and a
// run of characters timed as a whole, not as its characters' rounded times added up.
TEST(Baud, CharacterTimeAtEveryRate) {
  using std::chrono::nanoseconds;
  constexpr long long kCharacterNs[] = {90'909'090, 66'666'666, 33'333'333, 16'666'666, 8'333'333,
                                        4'166'666,  2'083'333,  1'041'666,  520'833};
  ASSERT_EQ(std::size(kCharacterNs), kBaudRates.size());
  for (std::size_t i = 0; i < kBaudRates.size(); ++i)
    EXPECT_EQ(CharacterTime(kBaudRates[i]), nanoseconds(kCharacterNs[i])) << kBaudRates[i];
  EXPECT_EQ(CharacterTime(9600, 9), nanoseconds(9'375'000));
  EXPECT_EQ(CharacterTime(110, 18), nanoseconds(1'636'363'636));
  static_assert(CharacterTime(19200, 10) == nanoseconds(5'208'333));
}

// The read's end under each combination of time-outs, at fixed time points (ms after the start).
TEST(Baud, ReadDeadlineTakesTheNearerOfTotalAndInterval) {
  using std::chrono::milliseconds;
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  struct Case {
    const char* name;
    SerialTimeouts timeouts;
    int count, got, lastByteMs;
    int expectedMs;  // -1: no deadline
  };
  const Case cases[] = {
      {"2400 baud, nothing in: the total, 20 * 10 + 42", TimeoutsForBaud(2400), 10, 0, 0, 242},
      {"2400 baud, a byte at 100: the interval, 100 + 42", TimeoutsForBaud(2400), 10, 1, 100, 142},
      {"2400 baud, a byte at 230: the total comes first", TimeoutsForBaud(2400), 10, 1, 230, 242},
      {"the total scales with the bytes asked for", TimeoutsForBaud(19200), 4, 0, 0, 85},
      {"interval only, nothing in: no deadline", {.readInterval = 50}, 10, 0, 0, -1},
      {"interval only, a byte at 7", {.readInterval = 50}, 10, 3, 7, 57},
      {"total constant only", {.readTotalConstant = 300}, 10, 2, 290, 300},
      {"no time-outs: wait for every byte", {}, 10, 5, 90, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto deadline =
        ReadDeadline(c.timeouts, start, c.count, c.got, start + milliseconds(c.lastByteMs));
    if (c.expectedMs < 0) {
      EXPECT_FALSE(deadline.has_value());
    } else {
      ASSERT_TRUE(deadline.has_value());
      EXPECT_EQ(*deadline - start, milliseconds(c.expectedMs));
    }
  }
}

TEST(Baud, RoundingTiesGoToEven) {
  struct Row {
    int k, baud, expected;
  };
  const Row rows[] = {
      {180000, 4800, 38},  // 37.5
      {9, 2, 4},           // 4.5
      {5, 2, 2},           // 2.5
      {7, 2, 4},           // 3.5
      {1, 2, 0},           // 0.5
      {3, 4, 1},           // 0.75
      {1, 4, 0},           // 0.25
  };
  for (const auto& row : rows)
    EXPECT_EQ(BaudTimeMs(row.k, row.baud), row.expected) << row.k << "/" << row.baud;
}

TEST(Baud, Index) {
  EXPECT_EQ(BaudIndexOf(2401), -1);
  EXPECT_EQ(BaudIndexOf(0), -1);
  for (std::size_t i = 0; i < kBaudRates.size(); ++i)
    EXPECT_EQ(BaudIndexOf(kBaudRates[i]), static_cast<int>(i));
  EXPECT_EQ(kBaudRates[kDefaultBaudIndex], 2400);
}

}  // namespace
}  // namespace k5861
