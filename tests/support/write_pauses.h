// The pause after a write, noted instead of waited for: tests of write sequences run in
// milliseconds instead of 200 ms a request. Each noted pause still waits until the simulator has
// taken the request just written, so the order of the requests and the rate each one travels at
// (an address or rate hand-over reopens the port right after the pause) stay those of the real
// pause. Header-only: the window tests and the service tests share it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "link/exchange.h"
#include "sim/line_simulator.h"

namespace k5861::test {

class WritePauses {
 public:
  // Takes over `hooks.writePause` and watches the requests through `hooks.traffic` (an
  // observer already there keeps being told). `line` must outlive the hooks.
  void Attach(LinkHooks& hooks, const sim::LineSimulator& line) {
    std::function<void(const TrafficEvent&)> previous = hooks.traffic;
    hooks.traffic = [this, previous, &line](const TrafficEvent& event) {
      // Every earlier request is in the log by now: answered ones before their replies, the
      // others at their pauses. The one just written is there too on a line that takes it
      // within the write (the in-process line): waiting for one more would wait out the whole
      // time-out at every pause.
      if (event.kind == TrafficEvent::Kind::Request)
        expected_ = line.Requests().size() +
                    (requestsLoggedAtWrite || line.LogsRequestsAsWritten() ? 0 : 1);
      if (previous) previous(event);
    };
    hooks.writePause = [this, &line] {
      ++count;
      if (during) during();
      line.WaitForRequests(expected_, std::chrono::seconds(2));
    };
  }

  int count = 0;                 // pauses noted
  std::function<void()> during;  // called at each pause, e.g. to look at the window then
  // The port in use puts each request in the line's log within its write, whatever the line
  // (the instant line): a pause waits for nothing more.
  bool requestsLoggedAtWrite = false;

 private:
  std::size_t expected_ = 0;  // requests in the log once the last one written is taken
};

}  // namespace k5861::test
