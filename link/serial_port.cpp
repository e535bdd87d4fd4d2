/*
 * Opens a port by name, from a registry of in-process factories first and from the system
 * otherwise, and works out the time-outs of a port. The registry is one process-wide map, and each
 * access to it takes its mutex. ReadDeadline turns time-out settings into the moment a read ends.
 */
#include "link/serial_port.h"

#include <map>
#include <mutex>

#include "link/baud.h"

namespace k5861 {

// The system's own ports (serial_port_posix.cpp, serial_port_win32.cpp).
std::unique_ptr<SerialPort> OpenSystemSerialPort(const std::string& name, int baud,
                                                 const SerialTimeouts& timeouts,
                                                 SerialError* error);

namespace {

struct InProcessPorts {
  std::mutex mu;
  std::map<std::string, InProcessPortFactory> factories;
};

InProcessPorts& Registry() {
  static InProcessPorts registry;
  return registry;
}

}  // namespace

void RegisterInProcessPort(const std::string& name, InProcessPortFactory factory) {
  std::lock_guard lock(Registry().mu);
  Registry().factories[name] = std::move(factory);
}

void UnregisterInProcessPort(const std::string& name) {
  std::lock_guard lock(Registry().mu);
  Registry().factories.erase(name);
}

bool IsInProcessPort(const std::string& name) {
  std::lock_guard lock(Registry().mu);
  return Registry().factories.count(name) > 0;
}

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, int baud,
                                           const SerialTimeouts& timeouts, SerialError* error) {
  // Copied under the lock but called after its release: std::mutex is not recursive, so a factory
  // that registers or unregisters a port would otherwise deadlock.
  InProcessPortFactory factory;
  {
    std::lock_guard lock(Registry().mu);
    const auto found = Registry().factories.find(name);
    if (found != Registry().factories.end()) factory = found->second;
  }
  if (factory) return factory(baud, timeouts, error);
  return OpenSystemSerialPort(name, baud, timeouts, error);
}

SerialTimeouts TimeoutsForBaud(int baud) {
  // At 19200 baud c is 5, so a 10-byte read gets 20 * 10 + 5 = 205 ms in total and a 10-byte write
  // 95 ms.
  const int c = PortTimeoutConstantMs(baud);
  SerialTimeouts t;
  t.readInterval = c;
  t.readTotalMultiplier = 20;
  t.readTotalConstant = c;
  t.writeTotalMultiplier = 9;
  t.writeTotalConstant = c;
  return t;
}

std::optional<std::chrono::steady_clock::time_point> ReadDeadline(
    const SerialTimeouts& timeouts, std::chrono::steady_clock::time_point start, int count, int got,
    std::chrono::steady_clock::time_point lastByte) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeouts.readTotalMultiplier > 0 || timeouts.readTotalConstant > 0)
    deadline = start + std::chrono::milliseconds(
                           static_cast<long long>(timeouts.readTotalMultiplier) * count +
                           timeouts.readTotalConstant);
  // Before the first byte `lastByte` means nothing, so only the total counts. With a total of 205
  // ms and an interval of 5, a byte at 50 ms moves the end to 55; one at 203 leaves it at 205.
  if (got > 0 && timeouts.readInterval > 0) {
    const auto interval = lastByte + std::chrono::milliseconds(timeouts.readInterval);
    if (!deadline || interval < *deadline) deadline = interval;
  }
  return deadline;
}

}  // namespace k5861
