#include "link/precise_timing.h"

namespace k5861 {

// The window toolkit's precise timers already raise the system timer resolution on Windows.
void RequestPreciseWakeups() {}

}  // namespace k5861
