// The monitoring cycle of a long-running poll: the measurement group every cycle, the setpoints
// and ratios at identification and then every `settingsEvery`, the user text at identification
// and then every `textEvery`. The designed cycle (every group every cycle) stays the default of
// the window and of `k5861-cli poll`.
//
// It drives the poll steps from outside: after every step it moves PollStage past the groups that
// are not due, so the steps, their requests and their d0 leftovers stay those of the designed
// cycle, only fewer of them.
#pragma once

#include <chrono>

#include "polling/poll_steps.h"

namespace k5861 {

struct CyclePlan {
  bool designed = true;  // every group every cycle; the intervals below are not used
  std::chrono::milliseconds settingsEvery{std::chrono::seconds(60)};
  std::chrono::milliseconds textEvery{std::chrono::minutes(10)};

  // The monitoring cycle with the given intervals.
  static CyclePlan Monitoring(std::chrono::milliseconds settingsEvery,
                              std::chrono::milliseconds textEvery) {
    return {false, settingsEvery, textEvery};
  }
};

class MonitoringCycle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MonitoringCycle(CyclePlan plan = {}) : plan_(plan) {}

  // The instrument was (re)identified: its settings and text are read in the next cycle.
  void Identified();

  // Call after every poll step. With no reply awaited, a group that is about to start and not
  // due is passed over. True when this ended the cycle without its user text stage: the caller
  // completes the cycle's record (CycleCollector::Complete). Never true for the designed cycle.
  bool AfterStep(PollState& state, Clock::time_point now);

  // What the cycle just completed lacks: a setting (a setpoint or a ratio) or the user text whose
  // read failed is read again in the next cycle, not an interval later.
  void Missing(bool settings, bool text);

  const CyclePlan& Plan() const { return plan_; }

 private:
  // True when a group last read at `at` (never, unless `read`) is due `every` after it at `now`;
  // it then counts as read now.
  static bool Due(bool& read, Clock::time_point& at, std::chrono::milliseconds every,
                  Clock::time_point now);

  CyclePlan plan_;
  bool settingsDecided_ = false;  // this cycle's setpoint and ratio groups: read or passed over
  bool textDecided_ = false;
  bool settingsRead_ = false;  // since the identification
  bool textRead_ = false;
  Clock::time_point settingsAt_;  // when the settings were last read
  Clock::time_point textAt_;
};

}  // namespace k5861
