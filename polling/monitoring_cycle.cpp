/*
 * Steers the poll state between steps so that settings and user text are requested only when due.
 * AfterStep consults Due as a group is about to start; Identified and Missing clear the read
 * flags, which makes the next decision come out due whatever the time.
 */
#include "polling/monitoring_cycle.h"

namespace k5861 {

void MonitoringCycle::Identified() {
  settingsRead_ = false;
  textRead_ = false;
}

bool MonitoringCycle::Due(bool& read, Clock::time_point& at, std::chrono::milliseconds every,
                          Clock::time_point now) {
  // With 60 s, a group stamped at 0 s is refused at 59 s and granted at 60 s.
  if (read && now - at < every) return false;
  read = true;
  at = now;
  return true;
}

void MonitoringCycle::Missing(bool settings, bool text) {
  if (settings) settingsRead_ = false;
  if (text) textRead_ = false;
}

bool MonitoringCycle::AfterStep(PollState& state, Clock::time_point now) {
  if (plan_.designed || state.AwaitingReply) return false;
  if (state.PollStage == kStageMeasurements) {
    settingsDecided_ = false;
    textDecided_ = false;
    return false;
  }
  // The ratios come first of the settings; the setpoints follow them in the same decision.
  if (state.PollStage == kStageRatios && state.PollSubStep == 0 && !settingsDecided_) {
    // Due stamps the group when granting it, so a second query before the request goes out would
    // skip it.
    settingsDecided_ = true;
    if (!Due(settingsRead_, settingsAt_, plan_.settingsEvery, now))
      state.PollStage = kStageUserText;
  }
  if (state.PollStage == kStageUserText && state.PollSubStep == 0 && !textDecided_) {
    textDecided_ = true;
    if (!Due(textRead_, textAt_, plan_.textEvery, now)) {
      state.PollStage = kStageMeasurements;
      state.PollSubStep = 0;
      settingsDecided_ = false;
      textDecided_ = false;
      return true;
    }
  }
  return false;
}

}  // namespace k5861
