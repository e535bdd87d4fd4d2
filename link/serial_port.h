// The serial port: one small interface, one implementation file per platform.
//
// Read follows the Win32 COMMTIMEOUTS rules: it returns when `count` bytes are in, when more
// than readInterval ms pass between two bytes after the first one, or when the total time-out
// readTotalMultiplier * count + readTotalConstant ms has passed since the call began.
// Write gives up after writeTotalMultiplier * count + writeTotalConstant ms.
// No call throws; no call blocks past its time-outs. A failed call leaves its reason in
// LastError(); after a hang-up every later call fails at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_error.h"

namespace k5861 {

struct SerialTimeouts {
  int readInterval = 0;          // ms between two bytes, after the first
  int readTotalMultiplier = 0;   // ms per requested byte
  int readTotalConstant = 0;     // ms
  int writeTotalMultiplier = 0;  // ms per byte
  int writeTotalConstant = 0;    // ms
};

// The time-outs applied on every open, from the baud rate: with c = round(100000 / baud),
// interval c, read 20 * n + c, write 9 * n + c.
SerialTimeouts TimeoutsForBaud(int baud);

// When a read under `timeouts` ends, as the Win32 driver rules it: a read of `count` bytes that
// began at `start` and has `got` of them, the last one in at `lastByte`, ends at the nearer of the
// total deadline (start + readTotalMultiplier * count + readTotalConstant ms, when either is set)
// and, once a byte is in, the interval deadline (lastByte + readInterval ms, when set). None: no
// time-out is in force, and the read waits for all `count` bytes. Every port that keeps the
// rules itself (the POSIX port, the simulated line) asks this one function.
std::optional<std::chrono::steady_clock::time_point> ReadDeadline(
    const SerialTimeouts& timeouts, std::chrono::steady_clock::time_point start, int count, int got,
    std::chrono::steady_clock::time_point lastByte);

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Reads up to `count` bytes into `buffer`. Returns the number read (0 after a time-out with
  // nothing received) or -1 when the call failed (device gone, bad handle).
  virtual int Read(std::uint8_t* buffer, int count) = 0;
  // Writes `count` bytes. Returns the number written, or -1 when the call failed.
  virtual int Write(const std::uint8_t* data, int count) = 0;
  // Drops whatever the receive side holds (bytes nobody asked for: the tail of a reply that
  // came too late, noise, a chatty instrument), so that the next read starts on a new reply.
  virtual void DiscardInput() = 0;
  // Waits at most `ms` for a byte to become readable, without reading it. True when one is
  // there (or the port cannot tell: then the caller's Read decides under the time-outs); false
  // when the line stayed quiet or the port is gone (then LastError() is a hang-up).
  virtual bool WaitForInput(int ms) {
    (void)ms;
    return true;
  }
  // The reason of the last failed call; kind None while every call has succeeded.
  virtual SerialError LastError() const = 0;
};

// Opens `name` (a device path such as /dev/ttyUSB0, or COM3) for exclusive reading and writing:
// raw 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS off, `baud` (one of the
// nine rates), and `timeouts`. Only a terminal device counts as a port. Returns nullptr when the
// port cannot be opened (absent, no permission, held by another program, not a serial line,
// empty name); `error`, when given, receives the reason. Refused settings are not an error: the
// port stays open with what the driver keeps.
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, int baud,
                                           const SerialTimeouts& timeouts,
                                           SerialError* error = nullptr);

// Ports that live inside the program (the simulated line on systems without pseudo-terminals):
// OpenSerialPort opens a registered name with its factory before it asks the system. A name
// registered twice keeps the newer factory.
// A factory that cannot open its port returns nullptr and says why in `error` (when given).
using InProcessPortFactory = std::function<std::unique_ptr<SerialPort>(
    int baud, const SerialTimeouts& timeouts, SerialError* error)>;
void RegisterInProcessPort(const std::string& name, InProcessPortFactory factory);
void UnregisterInProcessPort(const std::string& name);
bool IsInProcessPort(const std::string& name);

// The machine's serial ports, in a stable order (on Linux from sysfs: ttyS* with a real UART,
// ttyUSB*, ttyACM*, ...; on Windows the spooler's ports whose names start with "COM").
std::vector<std::string> ListSerialPorts();

// What the system tells about a port beyond its path. All empty where it tells nothing (a
// built-in port, a pseudo-terminal, Windows).
struct PortDetails {
  std::string description;   // "FTDI FT232R USB UART, s/n A50285BI, 0403:6001" for a USB adapter
  std::string manufacturer;  // the USB manufacturer string ("FTDI")
  std::string product;       // the USB product string ("FT232R USB UART")
  std::string vidPid;        // the USB vendor and product ids, "0403:6001"
  std::string serialNumber;  // the USB serial number
  std::string stablePath;    // the /dev/serial/by-id/ name that follows the adapter to a new path
};
PortDetails DescribePort(const std::string& path);

// The entry selected at start: the second when there are two or more, none (-1) otherwise.
inline int DefaultPortIndex(std::size_t count) { return count >= 2 ? 1 : -1; }

}  // namespace k5861
