// The main poll cycle without a window, paced two ways:
//   - as the window paces it: one half-exchange a tick, the next tick one poll interval
//     (round(110000 / baud) ms) after the end of the last, the first one interval after the
//     identification; the same requests, order, d0 leftovers and waits as the window;
//   - fast: the same steps back to back, each request's reply read at once (the read ends as
//     soon as the tenth byte is in, the port's time-outs bounding it), so that a cycle costs the
//     line time of its exchanges and the instrument's turnaround.
// Each completed cycle is handed to the sink as a CycleRecord. The cycle is the designed one
// unless a monitoring plan is given (polling/monitoring_cycle.h).
#pragma once

#include <cstdint>
#include <functional>

#include "link/exchange.h"
#include "polling/monitoring_cycle.h"
#include "polling/poll_steps.h"
#include "readings/cycle_record.h"

namespace k5861::cli {

class Poller {
 public:
  Poller(Link& link, std::uint8_t address, std::uint8_t kind, int baud, bool fast,
         CycleCollector::Sink sink, CyclePlan plan = {});

  // Runs ticks until `stop` returns true; it is asked before every tick (and before every wait).
  void Run(const std::function<bool()>& stop);

 private:
  Link& link_;
  int baud_;
  bool fast_;
  PollState state_;
  CycleCollector collector_;
  CollectingView view_;
  PollContext context_;
  MonitoringCycle cycle_;
};

}  // namespace k5861::cli
