// Scenario files and command-line options of the simulator.
//
// A scenario is a text file, one directive per line, '#' starts a comment:
//   instrument kind=P address=0 version=1 baud=2400 status=0x0000 drift=1
//   reading I a 1.5          (quantity, phase or '-', value; for the last instrument)
//   param 1 100              (slot, value)
//   text Пример текста       (user text, rest of the line)
//   cut 7                    (cut number) / cutreading I a 1.5
//   adc 1 -200 32767 ...     (channel, samples)
//   fault kind=silent address=0 command=0x49 skip=0 count=1 split=6 pause=0 extra=1
//   turnaround 1             (ms)
#pragma once

#include <string>

#include "sim/line_simulator.h"

namespace k5861::sim {

// Applies a scenario's text to `sim`. False with a message naming the line on an error.
bool LoadScenario(const std::string& text, LineSimulator& sim, std::string* error);

}  // namespace k5861::sim
