// Wake-ups of the calling thread on time: at 19200 baud the poll timer's interval is 6 ms and a
// character takes half a millisecond, so the operating system's default slack on sleeping
// threads (50 us on Linux) is a measurable part of every tick.
#pragma once

namespace k5861 {

// Asks the system to end the calling thread's timed sleeps as close to their deadline as it can.
// Harmless where there is nothing to ask.
void RequestPreciseWakeups();

}  // namespace k5861
