// What a simulated line does, whatever carries its bytes: requests assembled from the bytes the
// program writes, instruments that answer them, replies paced at character time, injected faults
// and the traffic log. Two transports carry it: a pseudo-terminal (line_simulator.cpp, POSIX),
// which other programs can open too, and the program's own serial port interface in-process
// (simulated_port.h), which needs nothing from the system and is how the line runs on Windows.
//
// Timing: a request counts as received 8 character times (10 bits each, at the rate the program
// set on its port) after its first byte; after the turnaround the reply goes out at one character
// time per byte, each byte reaching the program when its last bit would have (the first one a
// character time after the turnaround). An instrument listening at another rate does not answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/baud.h"
#include "sim/instrument.h"

namespace k5861::sim {

using Clock = std::chrono::steady_clock;

// The rate the simulator times the line at: `baud`, or 9600 for a rate of 0 (one it cannot
// read).
int TimedRate(int baud);

// When a byte whose stop bit is through at `due` reaches the program. With `packet` 0 at once, as
// from a UART that raises an interrupt per character; otherwise at the next boundary of a
// free-running `packet` clock (the steady clock's multiples of it), as a USB adapter hands over
// what it has received once per packet time.
Clock::time_point HandedOver(Clock::time_point due, std::chrono::microseconds packet);

enum class Fault {
  Silent,           // no reply at all
  BadChecksum,      // the reply's checksum byte is off by one
  SplitReply,       // the first splitAt bytes, a pause of pauseMs, then the rest
  ShortReply,       // only splitAt bytes are sent
  TrailingGarbage,  // the reply followed by extraBytes bytes of 0xFF
  Vanish,           // the port disappears (as a USB adapter pulled out) after splitAt bytes
  IgnoreRequest,    // the instruments do not take the request at all (a write that is lost)
  Late,             // the whole reply, pauseMs later than the turnaround (past the read time-out)
  OtherKind,        // an identification reply names the kind `asKind` (its checksum good)
};

// Applies `fault` to the matching replies: requests to `address` (-1 any) with `command`
// (-1 any); the first `skip` matches pass untouched, the next `count` (-1: all) get the fault.
// IgnoreRequest counts every matching request, answered or not (the writes are not).
struct FaultRule {
  Fault fault = Fault::Silent;
  int address = -1;
  int command = -1;
  int skip = 0;
  int count = 1;
  int splitAt = 6;
  int pauseMs = 0;     // SplitReply: 0 means "longer than the port's inter-byte time-out"; Late
  int extraBytes = 1;  // TrailingGarbage
  char asKind = 'U';   // OtherKind
};

struct TrafficEntry {
  enum class Direction { Request, Reply };
  Direction direction = Direction::Request;
  Clock::time_point firstByte;  // request: first byte read; reply: first byte written
  Clock::time_point lastByte;   // request: counted as received; reply: last byte written
  std::vector<std::uint8_t> bytes;
  int baud = 0;  // the rate the port was set to
};

// A complete request frame as the line saw it.
struct ReceivedRequest {
  RequestBytes bytes{};
  Clock::time_point firstByte;
  int baud = 0;
};

// Collects the bytes the program writes into 8-byte requests: bytes before a start byte are
// noise, and an unfinished request is dropped when its rest does not come in time.
class RequestAssembler {
 public:
  // Takes one byte that reached the line at `now` on a port set to `baud`; returns the request
  // it completes, if any.
  std::optional<ReceivedRequest> Push(std::uint8_t byte, Clock::time_point now, int baud);
  // Drops an unfinished request whose time is up. Returns when the pending one (if any) expires.
  std::optional<Clock::time_point> Expire(Clock::time_point now);
  // How many unfinished requests have been dropped so far.
  std::size_t Dropped() const { return dropped_; }

 private:
  std::vector<std::uint8_t> pending_;
  std::size_t dropped_ = 0;
  Clock::time_point firstByte_;
  int baud_ = 0;
};

// A reply as it goes on the line: pieces, each paced at one character time from its start (the
// first byte of a piece arrives a character time after its start); and, for a vanishing port,
// the moment the port dies.
struct ReplyPlan {
  struct Piece {
    std::vector<std::uint8_t> bytes;
    Clock::time_point start;
  };
  std::vector<Piece> pieces;
  std::optional<Clock::time_point> vanishAt;
  int baud = 0;
  std::chrono::microseconds packet{0};  // how its bytes reach the program (HandedOver)
};

// The reply as it goes on the line under `fault` (none: as the instrument gave it), its first
// piece starting at `start`: the pieces, their times and, for a vanishing port, when the port
// dies. A silent fault gives no piece at all.
ReplyPlan ShapeReply(const ReplyBytes& reply, const std::optional<FaultRule>& fault,
                     Clock::time_point start, int baud);

// The line's instruments, faults and traffic log. Copies share one line, so a transport may keep
// it for as long as it needs; every member is safe to call from any thread.
class SimulatedLine {
 public:
  SimulatedLine();

  // Instruments may be added and changed at any time.
  void AddInstrument(const Instrument& instrument);
  // Runs `fn` on the instruments under the line's lock.
  void WithInstruments(const std::function<void(std::vector<Instrument>&)>& fn);
  std::vector<Instrument> Instruments() const;

  void AddFault(const FaultRule& rule);
  void ClearFaults();

  // Time from "request received" to the first reply byte. Default 1 ms.
  void SetTurnaround(std::chrono::microseconds turnaround);
  // How the replies reach the program (HandedOver): 0, the default, each byte the moment its stop
  // bit is through; 1000 us as a USB adapter whose latency timer is at its lowest. The bytes stay
  // paced at character time on the line either way.
  void SetDeliveryPacket(std::chrono::microseconds packet);

  std::vector<TrafficEntry> Traffic() const;
  std::vector<TrafficEntry> Requests() const;  // the request entries only
  void ClearTraffic();
  // Waits until at least `count` requests have been logged, or `timeout` passes.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until at least `count` replies (or pieces of them) have been logged, or `timeout`
  // passes. A reply is logged once its last byte has gone out on a pseudo-terminal; the
  // in-process port logs it when it is queued, with the times its bytes arrive.
  bool WaitForReplies(std::size_t count, std::chrono::milliseconds timeout) const;
  // For the transports: `count` more unfinished requests were dropped (their rest did not come
  // in time).
  void NoteDroppedRequests(std::size_t count);
  // Waits until at least `count` unfinished requests have been dropped, or `timeout` passes.
  bool WaitForDroppedRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // When true, every request and reply is also printed to stderr as it is logged.
  void SetEcho(bool echo);
  bool Echo() const;

  // For the transports. Logs `request` (received 8 character times after its first byte) and
  // returns what the line sends back: nothing for a garbled request, a write or a silent line.
  ReplyPlan Answer(const ReceivedRequest& request);
  // Logs a reply (or a piece of one) as it went out.
  void LogReply(TrafficEntry entry);
  // Says on stderr (when echoing) that the port has vanished.
  void ReportVanished() const;

 private:
  struct State;
  void Log(TrafficEntry entry);
  std::shared_ptr<State> state_;
};

}  // namespace k5861::sim
