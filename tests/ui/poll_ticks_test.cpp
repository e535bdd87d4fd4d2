// The poll ticks and their holder: the handler a start installs is the one the ticks call, a
// pause keeps it, a release drops it, and only the owner that installed it holds it.
#include "ui/poll_ticks.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <memory>

#include "ui/precise_timer.h"

namespace k5861::ui {
namespace {

TEST(PollTicks, TheHandlerOfTheLastStartIsCalledUntilReleased) {
  QObject parent;
  PollTicks ticks(&parent);
  EXPECT_EQ(ticks.Timer()->objectName(), QStringLiteral("Timer1"));
  EXPECT_EQ(ticks.Timer()->parent(), &parent);
  EXPECT_FALSE(ticks.Held());
  ticks.Tick();  // nothing installed: nothing to call

  const int main = 0, borrower = 0;
  int mainTicks = 0, borrowedTicks = 0;
  ticks.Start([&] { ++mainTicks; }, &main, 46);
  EXPECT_TRUE(ticks.Running());
  EXPECT_EQ(ticks.Timer()->interval(), 46);
  EXPECT_TRUE(ticks.HeldBy(&main));
  ticks.Tick();
  EXPECT_EQ(mainTicks, 1);

  ticks.Start([&] { ++borrowedTicks; }, &borrower, 6);
  EXPECT_FALSE(ticks.HeldBy(&main));
  EXPECT_TRUE(ticks.HeldBy(&borrower));
  EXPECT_EQ(ticks.Timer()->interval(), 6);
  ticks.Tick();
  EXPECT_EQ(mainTicks, 1);
  EXPECT_EQ(borrowedTicks, 1);

  // A pause and a resume keep the handler and the interval.
  ticks.Pause();
  EXPECT_FALSE(ticks.Running());
  ticks.Resume();
  EXPECT_TRUE(ticks.Running());
  EXPECT_EQ(ticks.Timer()->interval(), 6);
  EXPECT_TRUE(ticks.HeldBy(&borrower));

  ticks.Release();
  EXPECT_FALSE(ticks.Held());
  EXPECT_FALSE(ticks.HeldBy(&borrower));
  ticks.Tick();
  EXPECT_EQ(borrowedTicks, 1);
  EXPECT_TRUE(ticks.Running()) << "a release leaves the timer to whoever stops the exchange";
}

TEST(PollTicks, TheTimerGoesWithTheTicks) {
  QObject parent;
  QPointer<PreciseTimer> timer;
  {
    PollTicks ticks(&parent);
    timer = ticks.Timer();
    ASSERT_FALSE(timer.isNull());
  }
  EXPECT_TRUE(timer.isNull()) << "a dialog watching the timer must see it gone";
}

}  // namespace
}  // namespace k5861::ui
