// The main window's poll timer: its time-outs come no sooner than their deadlines, repeat until
// stopped, and a stop or a new start drops what was due. Waits are bounded by a deadline.
#include "ui/precise_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace k5861::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the event loop until `done` or 5 s have passed; true when done.
bool RunUntil(const std::function<bool()>& done) {
  const auto limit = Clock::now() + 5s;
  while (!done() && Clock::now() < limit)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  return done();
}

TEST(PreciseTimer, ComesAtItsDeadlinesAndRepeatsUntilStopped) {
  PreciseTimer timer;
#ifdef __linux__
  EXPECT_TRUE(timer.AtDeadlines()) << "Linux has the kernel's alarm";
#endif
  // Enough time-outs for the alarm to have learnt its lead well before the last of them.
  constexpr std::size_t kTimeOuts = 24;
  std::vector<Clock::time_point> fired;
  int early = 0;  // time-outs that came before their deadline
  QObject::connect(&timer, &PreciseTimer::timeout, [&] {
    fired.push_back(Clock::now());
    if (timer.AtDeadlines() && fired.back() < timer.LastDeadline()) ++early;
    if (fired.size() == kTimeOuts) timer.stop();
  });
  timer.setInterval(3);
  EXPECT_EQ(timer.interval(), 3);
  EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(timer.isActive());
  const auto started = Clock::now();
  timer.start();
  EXPECT_TRUE(timer.isActive());
  ASSERT_TRUE(RunUntil([&] { return fired.size() >= kTimeOuts; }));
  EXPECT_FALSE(timer.isActive());
  // Each deadline counts from the one before: the n-th comes no sooner than n intervals, also
  // once the alarm has learnt to ring ahead of the deadline by the wake-up time. The kernel's
  // alarm is never early; Qt's timer, where there is no such alarm, counts whole
  // milliseconds of the system's clock and may come up to one of them early (seen on Windows).
  const auto allowance = timer.AtDeadlines() ? 0ms : 1ms;
  for (std::size_t i = 0; i < fired.size(); ++i)
    EXPECT_GE(fired[i] - started, 3ms * static_cast<int>(i + 1) - allowance) << "time-out " << i;
  EXPECT_EQ(early, 0);
  // Stopped: nothing more while the loop runs through ten of its intervals (counted by a timer
  // of that interval).
  int beats = 0;
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
  beat.start(timer.interval());
  ASSERT_TRUE(RunUntil([&] { return beats >= 10; }));
  EXPECT_EQ(fired.size(), kTimeOuts);
}

TEST(PreciseTimer, AStartAfreshMovesTheDeadlineAndAStopDropsIt) {
  PreciseTimer timer;
  int fired = 0;
  QObject::connect(&timer, &PreciseTimer::timeout, [&] { ++fired; });
  // Due at once, but started afresh before the loop runs: that time-out is dropped.
  timer.start(0);
  timer.start(3600 * 1000);
  EXPECT_EQ(timer.interval(), 3600 * 1000);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(fired, 0);

  timer.start(0);
  timer.stop();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(timer.isActive());

  timer.start(1);
  ASSERT_TRUE(RunUntil([&] { return fired > 0; }));
}

}  // namespace
}  // namespace k5861::ui
