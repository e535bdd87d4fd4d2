// Systems without a kernel timer behind a handle: no handle, and the caller's own timer serves.
#include "link/deadline_alarm.h"

namespace k5861 {

DeadlineAlarm::DeadlineAlarm() = default;
DeadlineAlarm::~DeadlineAlarm() = default;
bool DeadlineAlarm::Arm(Clock::time_point /*deadline*/) { return false; }
void DeadlineAlarm::Disarm() {}
bool DeadlineAlarm::Take() { return false; }

}  // namespace k5861
