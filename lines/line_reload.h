// Reading the configuration file again for a running engine (SIGHUP for the services): a valid
// file replaces the lines (a line whose port and rate stay keeps its state and its open port),
// an invalid one is told with its reasons and the lines stay as they are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lines/line_engine.h"
#include "lines/line_events.h"
#include "lines/lines_config.h"

namespace k5861::lines {

struct ReloadSource {
  std::string path;  // the configuration file
  // The command line's options over the file's lines (a port name resolved, --fast, the cycle).
  std::function<void(LineConfig&)> adjust;
  // Why the service cannot serve these lines (the Modbus unit ids clash); empty when it can.
  std::function<std::string(const std::vector<LineConfig>&)> check;
};

// Reads `source.path` again and, when it holds valid lines, hands them to `engine`. Tells
// `events` ConfigReloaded or ConfigRejected. True when the lines were replaced.
bool ReloadLines(LineEngine& engine, const ReloadSource& source, const LineEventSink& events);

}  // namespace k5861::lines
