#include "cli/poller.h"

#include <chrono>
#include <thread>

#include "link/baud.h"

namespace k5861::cli {

Poller::Poller(Link& link, std::uint8_t address, std::uint8_t kind, int baud, bool fast,
               CycleCollector::Sink sink, CyclePlan plan)
    : link_(link),
      baud_(baud),
      fast_(fast),
      collector_([this, sink = std::move(sink)](const CycleRecord& record) {
        cycle_.Missing(SettingMissing(record), !record.userText);
        if (sink) sink(record);
      }),
      view_(collector_, address),
      context_{link_, state_, kind, view_},
      cycle_(plan) {
  state_.Reset();
  collector_.KeepBetweenCycles(!plan.designed);
  collector_.Start(address, kind);
  cycle_.Identified();
}

void Poller::Run(const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(PollIntervalMs(baud_));
  // The window's timer restarts its interval after every step: the wait counts from the end of
  // one step to the start of the next, and the first step comes one interval after the start.
  auto next = Clock::now() + interval;
  while (!stop()) {
    if (!fast_) std::this_thread::sleep_until(next);
    if (!link_.PortOpen() || stop()) return;
    RunPollStage(context_);
    if (cycle_.AfterStep(state_, Clock::now())) collector_.Complete();
    next = Clock::now() + interval;
  }
}

}  // namespace k5861::cli
