// The plan's port on the simulator's line that takes no time (support/instant_line.h): one link,
// reopened at the rate asked for; the pauses after the writes counted instead of waited for.
#pragma once

#include <memory>

#include "plant/plan.h"
#include "sim/simulated_line.h"
#include "support/instant_line.h"

namespace k5861::plant::test {

class InstantLinePort : public LinePort {
 public:
  explicit InstantLinePort(const sim::SimulatedLine& line)
      : log_(std::make_shared<k5861::test::InstantLineLog>()),
        link_(Hooks(line, &baud_, log_, &writePauses)) {}

  Link& At(int baud) override {
    if (link_.PortOpen() && !link_.PortLost() && baud == baud_) return link_;
    link_.ClosePort();
    baud_ = baud;
    link_.OpenPort();
    return link_;
  }

  int writePauses = 0;
  Link& Current() { return link_; }

 private:
  static LinkHooks Hooks(const sim::SimulatedLine& line, const int* baud,
                         std::shared_ptr<k5861::test::InstantLineLog> log, int* pauses) {
    LinkHooks hooks = k5861::test::InstantLineHooks(line, baud, std::move(log));
    hooks.writePause = [pauses] { ++*pauses; };
    return hooks;
  }

  int baud_ = 2400;
  std::shared_ptr<k5861::test::InstantLineLog> log_;
  Link link_;
};

}  // namespace k5861::plant::test
