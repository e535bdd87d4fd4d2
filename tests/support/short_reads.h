// A port opener for tests whose silent addresses and broken replies should not cost the
// designed read time-outs: a read gives up after 10 ms a byte asked for (designed: 20) plus the
// port's constant, which at 19200 baud is still several times what a whole reply needs on the
// line. What goes on the wire, and in which order, stays as designed. Put it into
// LinkHooks::openPort or EngineOptions::openPort.
#pragma once

#include <memory>
#include <string>

#include "link/serial_port.h"

namespace k5861::test {

inline std::unique_ptr<SerialPort> OpenWithShortReads(const std::string& name, int baud,
                                                      const SerialTimeouts& timeouts,
                                                      SerialError* error) {
  SerialTimeouts shorter = timeouts;
  shorter.readTotalMultiplier = 10;
  return OpenSerialPort(name, baud, shorter, error);
}

}  // namespace k5861::test
