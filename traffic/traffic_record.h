// Each event of the line kept by value for the traffic monitor: a request written, a reply read
// or failed, with the time since the monitor started and, for a reply, the request it answers
// (the instrument's own bytes 1 and 2 are not trusted to name it). Plain C++: no window toolkit,
// so a log writer or a test can use it as the window does; traffic/traffic_words.h says it.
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

}  // namespace k5861
