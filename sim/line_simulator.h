// A serial line with instruments behind a pseudo-terminal.
//
// The program opens DevicePath() as its serial port. A worker thread reads requests from the
// master side and answers like the instruments would on a real line: a request counts as
// received 8 character times (10 bits each, at the rate the program set on the port) after its
// first byte; after the turnaround the reply goes out paced at one character time per byte, each byte
// reaching the program when its last bit would have (the first one character time after the
// turnaround).
// An instrument listening at another rate does not answer. Faults can be injected per request.
// Every request and reply is logged with timestamps. As with a real port, what the program left
// unread is gone when it opens the device again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/instrument.h"

namespace k5861::sim {

using Clock = std::chrono::steady_clock;

enum class Fault {
  Silent,           // no reply at all
  BadChecksum,      // the reply's checksum byte is off by one
  SplitReply,       // the first splitAt bytes, a pause of pauseMs, then the rest
  ShortReply,       // only splitAt bytes are sent
  TrailingGarbage,  // the reply followed by extraBytes bytes of 0xFF
  Vanish,           // the port disappears (as a USB adapter pulled out) after splitAt bytes
};

// Applies `fault` to the matching replies: requests to `address` (-1 any) with `command`
// (-1 any); the first `skip` matches pass untouched, the next `count` (-1: all) get the fault.
struct FaultRule {
  Fault fault = Fault::Silent;
  int address = -1;
  int command = -1;
  int skip = 0;
  int count = 1;
  int splitAt = 6;
  int pauseMs = 0;      // SplitReply: 0 means "longer than the port's inter-byte time-out"
  int extraBytes = 1;   // TrailingGarbage
};

struct TrafficEntry {
  enum class Direction { Request, Reply };
  Direction direction = Direction::Request;
  Clock::time_point firstByte;  // request: first byte read; reply: first byte written
  Clock::time_point lastByte;   // request: counted as received; reply: last byte written
  std::vector<std::uint8_t> bytes;
  int baud = 0;                 // the rate the port was set to
};

class LineSimulator {
 public:
  LineSimulator();
  ~LineSimulator();  // stops the worker and closes the pseudo-terminal
  LineSimulator(const LineSimulator&) = delete;
  LineSimulator& operator=(const LineSimulator&) = delete;

  // Instruments may be added and changed before and after Start.
  void AddInstrument(const Instrument& instrument);
  // Runs `fn` on the instruments under the simulator's lock.
  void WithInstruments(const std::function<void(std::vector<Instrument>&)>& fn);
  std::vector<Instrument> Instruments() const;

  void AddFault(const FaultRule& rule);
  void ClearFaults();

  // Time from "request received" to the first reply byte. Default 1 ms.
  void SetTurnaround(std::chrono::microseconds turnaround);

  // Creates the pseudo-terminal and starts the worker. False (with a reason) on failure.
  bool Start(std::string* error = nullptr);
  void Stop();
  bool Running() const;
  // The device the program opens, e.g. /dev/pts/7. Empty before Start.
  std::string DevicePath() const;

  std::vector<TrafficEntry> Traffic() const;
  std::vector<TrafficEntry> Requests() const;  // the request entries only
  void ClearTraffic();
  // Waits until at least `count` requests have been logged, or `timeout` passes.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // When true, every request and reply is also printed to stderr as it happens.
  void SetEcho(bool echo);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace k5861::sim
