// The pause after a write, noted instead of waited for: tests of write sequences run in
// milliseconds instead of 200 ms a request. Each noted pause still waits until the simulator has
// taken the request just written, so the order of the requests and the rate each one travels at
// (an address or rate hand-over reopens the port right after the pause) stay those of the real
// pause. Header-only: the window tests and the service tests share it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "link/exchange.h"
#include "sim/line_simulator.h"

namespace k5861::test {

class WritePauses {
 public:
  // Takes over `hooks.writePause` and watches the requests through `hooks.traffic` (an
  // observer already there keeps being told). `line` must outlive the hooks.
  void Attach(LinkHooks& hooks, const sim::LineSimulator& line) {
    std::function<void(const TrafficEvent&)> previous = hooks.traffic;
    hooks.traffic = [this, previous](const TrafficEvent& event) {
      if (event.kind == TrafficEvent::Kind::Request) lastWrite_ = sim::Clock::now();
      if (previous) previous(event);
    };
    hooks.writePause = [this, &line] {
      ++count;
      if (during) during();
      WaitTaken(line);
    };
  }

  int count = 0;                  // pauses noted
  std::function<void()> during;   // called at each pause, e.g. to look at the window then

 private:
  // Until a request that ended after the last write was logged (the write returns at once; the
  // simulator logs a request eight character times after its first byte).
  void WaitTaken(const sim::LineSimulator& line) const {
    const auto deadline = sim::Clock::now() + std::chrono::seconds(2);
    while (sim::Clock::now() < deadline) {
      const auto requests = line.Requests();
      if (!requests.empty() && requests.back().lastByte >= lastWrite_) return;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  sim::Clock::time_point lastWrite_{};
};

}  // namespace k5861::test
