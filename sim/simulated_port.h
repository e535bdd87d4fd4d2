// The simulated line as the program's own serial port, in-process: no system device, no thread.
// A write hands the request to the line at once (the bytes reach it when written, as on a
// pseudo-terminal); the reply's bytes become readable at the times the line paces them, and a
// read waits for them under the port's time-outs exactly as the serial driver's read does
// (serial_port.h). A vanishing port fails every call from the moment it dies, and what was not
// read by then is lost. Each open is a fresh port: what an earlier one left unread is gone.
#pragma once

#include <memory>

#include "link/serial_port.h"
#include "sim/simulated_line.h"

namespace k5861::sim {

// A port on `line` set to `baud`, with `timeouts`. `onVanish`, when given, is called (on the
// caller's thread) when a vanish fault kills the port.
std::unique_ptr<SerialPort> OpenSimulatedPort(const SimulatedLine& line, int baud,
                                              const SerialTimeouts& timeouts,
                                              std::function<void()> onVanish = {});

}  // namespace k5861::sim
