#include "link/precise_timing.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace k5861 {

void RequestPreciseWakeups() {
#if defined(__linux__)
  // 1 ns: the smallest slack the kernel takes (0 would mean "back to the default").
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace k5861
