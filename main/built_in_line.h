// The built-in line of --simulate: the simulator started in the program, one instrument of a
// kind at address 0, its pseudo-terminal offered in the port list.
#pragma once

#include <memory>

namespace k5861::sim {
class LineSimulator;
}

namespace k5861 {

// The line with one instrument of `kind`, running; none after telling the operator (a box and
// stderr) why it could not start.
std::unique_ptr<sim::LineSimulator> StartBuiltInLine(char kind);

}  // namespace k5861
