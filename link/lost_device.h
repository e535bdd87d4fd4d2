// Where a serial device lost during an exchange is now. The decision is a pure function over
// what the system shows (LostDevicePath); SeePortsFor gathers that view from the system, reading
// no more than the decision needs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace k5861 {

// A port the system shows now, with what it tells about it.
struct SeenPort {
  std::string path;
  PortDetails details;
};

// What the system shows now, as far as the search for one lost device looks.
struct PortsNow {
  bool lostPathBack = false;    // the lost path exists again
  std::string stableTarget;     // where the lost port's stable name leads now; empty: nowhere
  std::vector<SeenPort> ports;  // the system's ports, looked at only when the serial number counts
};

// The lost device's path now: its old path when that is back, else where its stable name leads,
// else the port with its USB serial number; empty while it is away.
std::string LostDevicePath(const std::string& lostPath, const PortDetails& lost,
                           const PortsNow& now);

// The system's view for LostDevicePath; `systemPorts` lists the ports to look at for the serial
// number (none when it is empty).
PortsNow SeePortsFor(const std::string& lostPath, const PortDetails& lost,
                     const std::function<std::vector<std::string>()>& systemPorts);

}  // namespace k5861
