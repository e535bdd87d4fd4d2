// Bringing a simulated line up: the one way the tests, the benchmarks and the program's
// --simulate start one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/instrument.h"
#include "sim/line_simulator.h"

namespace k5861::sim {

// Adds `instruments` to `line` and starts it. With `baudIndex` every instrument listens at
// kBaudRates[*baudIndex] (a negative index: at any rate); without it each keeps its own rate.
// False when the line cannot start, with the system's reason in `error` (when given).
bool StartLine(LineSimulator& line, std::vector<Instrument> instruments,
               std::optional<int> baudIndex = std::nullopt, std::string* error = nullptr);

// What --simulate puts on the bench: values applied to channels and their gain errors in percent,
// each as (channel, number), the channel named as the main window names it.
struct DemoBench {
  std::vector<std::pair<std::string, double>> applied;
  std::vector<std::pair<std::string, double>> gainErrors;
};

// The line of --simulate: one instrument of `kind` at address 0, at its default rate, its
// readings drifting as a live one's do (those on the bench do not). False, with the channel named
// in `error`, when the kind measures no channel of the bench; then nothing starts.
bool StartDemoLine(LineSimulator& line, char kind, const DemoBench& bench = {},
                   std::string* error = nullptr);

}  // namespace k5861::sim
