// The built-in line of --simulate: the simulator started in the program, one instrument of a
// kind at address 0, its pseudo-terminal offered in the port list.
#pragma once

#include <memory>

#include "sim/start_line.h"

namespace k5861::sim {
class LineSimulator;
}

namespace k5861 {

// The line with one instrument of `kind` (its bench channels as `bench` says), running; none after
// telling the operator (a box and stderr) why it could not start.
std::unique_ptr<sim::LineSimulator> StartBuiltInLine(char kind, const sim::DemoBench& bench);

}  // namespace k5861
