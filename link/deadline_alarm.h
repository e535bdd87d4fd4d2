// An alarm the kernel raises at an absolute time of the steady clock, seen as a handle that
// becomes readable (an event loop watches it beside its other handles). Waking at a deadline
// rather than after a relative wait means no rounding and no drift from the time the loop spent
// before it slept: at 19200 baud the poll tick is 6 ms and a tenth of a millisecond late on each
// one is two percent of the cycle.
#pragma once

#include <chrono>

namespace k5861 {

class DeadlineAlarm {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineAlarm();
  ~DeadlineAlarm();
  DeadlineAlarm(const DeadlineAlarm&) = delete;
  DeadlineAlarm& operator=(const DeadlineAlarm&) = delete;

  // The handle that becomes readable when the armed deadline has passed; -1 where the system has
  // no such alarm (the caller then uses a timer of its own).
  int Handle() const { return handle_; }
  // Raises the alarm at `deadline` (at once when it has passed), replacing any armed one and
  // clearing one that was raised and not yet taken. False when there is no handle.
  bool Arm(Clock::time_point deadline);
  // No alarm until the next Arm; one raised and not yet taken is dropped.
  void Disarm();
  // Takes a raised alarm, so that the handle is no longer readable; true when one was raised.
  bool Take();

 private:
  int handle_ = -1;
};

}  // namespace k5861
