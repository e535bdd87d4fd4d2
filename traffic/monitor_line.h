// One line of the traffic monitor for each request written and each reply read or failed:
//
//     12.3456  TX  10 00 49 61 00 00 AA 16        addr 0, 0x49 ReadCurrent, phase a
//     12.3512  RX  10 00 49 00 00 00 40 01 8A 16  addr 0, 0x49 ReadCurrent, value 2, status 0000,
//     checksum good 12.4101  RX                                 addr 0, 0x49 ReadCurrent, time-out
//
// The time is seconds since the monitor started, to 0.1 ms. A reply is decoded against the
// request it answers: the instrument's own bytes 1 and 2 are not trusted to name it. Plain C++:
// no window toolkit, so a log writer or a test can use it as the window does.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "link/exchange.h"
#include "link/frame.h"

namespace k5861 {

// The most bytes one failed reply can bring (two reads of up to a whole reply each).
inline constexpr std::size_t kMaxTrafficBytes = 2 * kReplySize;

// One event of the line, kept by value: the link's event points into buffers that the next
// exchange overwrites.
struct TrafficRecord {
  std::chrono::nanoseconds time{};  // since the monitor started
  TrafficEvent::Kind kind = TrafficEvent::Kind::Request;
  ReplyFailure failure = ReplyFailure::None;
  std::uint8_t count = 0;  // bytes in `bytes`
  std::array<std::uint8_t, kMaxTrafficBytes> bytes{};
  // For a reply, good or failed: the request it answers; none when no request went before it
  // (a read on a closed port).
  std::optional<RequestBytes> request;
};

// Turns the link's events into records, pairing each reply with the request before it.
class TrafficRecorder {
 public:
  TrafficRecord Record(const TrafficEvent& event, std::chrono::nanoseconds time);
  // Forgets the request waiting for its reply.
  void Reset() { pending_.reset(); }

 private:
  std::optional<RequestBytes> pending_;
};

// A failed reply: time-out, short, bad checksum or lost port.
inline bool IsFailure(const TrafficRecord& record) {
  return record.kind == TrafficEvent::Kind::FailedReply;
}

// The monitor's text of `record` (UTF-8, no line end).
std::string MonitorLine(const TrafficRecord& record);

}  // namespace k5861
