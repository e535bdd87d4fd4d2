// Ctrl+C and SIGTERM as the commands that run without end wait for them: the wait ends on the
// signal, not at its limit, and without one it lasts the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "cli/session.h"

namespace k5861::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WaitForInterrupt, EndsOnTheSignalAndOtherwiseAtItsLimit) {
  PrepareSignals();
  ClearInterrupt();
  const auto before = Clock::now();
  EXPECT_FALSE(WaitForInterrupt(30ms));
  EXPECT_GE(Clock::now() - before, 30ms);

  // The signal comes while the wait is on: the wait ends with it. The limit is a minute, so a
  // wait that missed the signal would end false, a minute later.
  std::thread signaller([] {
    std::this_thread::sleep_for(20ms);
    std::raise(SIGTERM);
  });
  EXPECT_TRUE(WaitForInterrupt(60s));
  signaller.join();
  EXPECT_TRUE(InterruptRequested());
  // Once noted, it stays noted until cleared, and a wait returns at once.
  EXPECT_TRUE(WaitForInterrupt(1h));
  ClearInterrupt();
  EXPECT_FALSE(WaitForInterrupt(1ms));
}

}  // namespace
}  // namespace k5861::cli
