// Scenario files and command-line options of the simulator.
//
// A scenario is a text file, one directive per line; a line whose first non-blank character is
// '#' is a comment, and so is the rest of any line from a '#' on, except in a `text` line:
//   instrument kind=P address=0 version=1 baud=2400 status=0x0000 drift=1
//                            (a new instrument with the defaults of Instrument::Make; every
//                             setting may be left out; baud=any answers at every rate;
//                             blank=1 starts without readings, params, cut, ADC samples or text)
//   reading I a 1.5          (quantity, phase or '-', value; for the last instrument)
//   param 1 100              (slot, value)
//   text Пример текста       (user text, rest of the line, at most 32 characters)
//   cut 7                    (cut number) / cutreading I a 1.5
//   adc 1 -200 32767 ...     (channel, samples)
//   fault kind=silent address=0 command=0x49 skip=0 count=1 split=6 pause=0 extra=1
//                            (kind: silent, badchecksum, split, short, garbage, vanish,
//                             ignore: the request is not taken at all; late: the whole reply
//                             pause ms after the turnaround; otherkind: an identification reply
//                             names the kind given by as=U;
//                             address and command -1 match any, count -1 is unlimited)
//   turnaround 1             (ms)
// Whole numbers may be written in decimal or with 0x in hexadecimal.
#pragma once

#include <string>

#include "sim/line_simulator.h"

namespace k5861::sim {

// Applies a scenario's text to `sim`. False with a message naming the line on an error; the
// simulator is then left as it was.
bool LoadScenario(const std::string& text, LineSimulator& sim, std::string* error);

}  // namespace k5861::sim
