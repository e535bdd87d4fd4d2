// The kernel's alarm at an absolute deadline: raised no sooner than the deadline, once, and not
// at all once disarmed or moved. Readiness is waited for with a bounded poll.
#include "link/deadline_alarm.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

namespace k5861 {
namespace {

using namespace std::chrono_literals;
using Clock = DeadlineAlarm::Clock;

// True when the alarm's handle becomes readable within `limit`.
bool RaisedWithin(const DeadlineAlarm& alarm, std::chrono::milliseconds limit) {
  pollfd fd{alarm.Handle(), POLLIN, 0};
  return ::poll(&fd, 1, static_cast<int>(limit.count())) == 1 && (fd.revents & POLLIN) != 0;
}

TEST(DeadlineAlarm, IsRaisedAtTheDeadlineNotBeforeAndTakenOnce) {
  DeadlineAlarm alarm;
  ASSERT_GE(alarm.Handle(), 0);
  EXPECT_FALSE(alarm.Take()) << "nothing armed, nothing raised";
  const auto deadline = Clock::now() + 20ms;
  ASSERT_TRUE(alarm.Arm(deadline));
  ASSERT_TRUE(RaisedWithin(alarm, 5s));
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_TRUE(alarm.Take());
  EXPECT_FALSE(alarm.Take()) << "one deadline, one alarm";
  EXPECT_FALSE(RaisedWithin(alarm, 0ms));
}

TEST(DeadlineAlarm, ADeadlineThatHasPassedIsRaisedAtOnce) {
  DeadlineAlarm alarm;
  ASSERT_TRUE(alarm.Arm(Clock::now() - 1s));
  ASSERT_TRUE(RaisedWithin(alarm, 5s));
  EXPECT_TRUE(alarm.Take());
}

TEST(DeadlineAlarm, DisarmingOrRearmingDropsWhatWasDue) {
  struct Row {
    const char* name;
    bool rearm;  // else disarmed
  };
  for (const Row& row : {Row{"disarmed", false}, Row{"armed later", true}}) {
    SCOPED_TRACE(row.name);
    DeadlineAlarm alarm;
    ASSERT_TRUE(alarm.Arm(Clock::now() - 1s));
    ASSERT_TRUE(RaisedWithin(alarm, 5s));  // raised, not taken
    if (row.rearm)
      ASSERT_TRUE(alarm.Arm(Clock::now() + 1h));
    else
      alarm.Disarm();
    EXPECT_FALSE(alarm.Take());
    EXPECT_FALSE(RaisedWithin(alarm, 50ms));
  }
}

}  // namespace
}  // namespace k5861
