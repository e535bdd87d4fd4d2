// Windows ends timed sleeps on the system timer's tick, 15.6 ms unless a finer period is asked
// for: a 1 ms wait between two reads would last a whole tick. The window toolkit's fast timers
// ask for one only while such a timer runs; the exchanges' own waits must not depend on that.
#include <windows.h>
// (after windows.h, whose types it uses)
#include <mmsystem.h>

#include "link/precise_timing.h"

namespace k5861 {

// 1 ms, the finest period the system timer offers. Asked once and kept for the life of the
// process: the system drops the request when the process ends.
void RequestPreciseWakeups() {
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace k5861
