#include "link/serial_port.h"

#include "link/baud.h"

namespace k5861 {

SerialTimeouts TimeoutsForBaud(int baud) {
  const int c = PortTimeoutConstantMs(baud);
  SerialTimeouts t;
  t.readInterval = c;
  t.readTotalMultiplier = 20;
  t.readTotalConstant = c;
  t.writeTotalMultiplier = 9;
  t.writeTotalConstant = c;
  return t;
}

}  // namespace k5861
