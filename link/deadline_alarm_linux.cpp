#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "link/deadline_alarm.h"

namespace k5861 {
namespace {

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points are the timer's absolute times.
itimerspec At(DeadlineAlarm::Clock::time_point deadline) {
  const auto since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
  itimerspec when{};
  // Zero would disarm: a deadline at or before the clock's start is due at once.
  const long long ns = since.count() > 0 ? since.count() : 1;
  when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000LL);
  when.it_value.tv_nsec = static_cast<long>(ns % 1000000000LL);
  return when;
}

}  // namespace

DeadlineAlarm::DeadlineAlarm()
    : handle_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

DeadlineAlarm::~DeadlineAlarm() {
  if (handle_ >= 0) ::close(handle_);
}

bool DeadlineAlarm::Arm(Clock::time_point deadline) {
  if (handle_ < 0) return false;
  const itimerspec when = At(deadline);
  // Setting the timer also clears an expiry not yet read.
  return ::timerfd_settime(handle_, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void DeadlineAlarm::Disarm() {
  if (handle_ < 0) return;
  const itimerspec off{};
  ::timerfd_settime(handle_, 0, &off, nullptr);
}

bool DeadlineAlarm::Take() {
  if (handle_ < 0) return false;
  std::uint64_t expirations = 0;
  return ::read(handle_, &expirations, sizeof expirations) ==
             static_cast<ssize_t>(sizeof expirations) &&
         expirations > 0;
}

}  // namespace k5861
