// Counts of the traffic of the line, per command and in all, fed with the link's TrafficEvents
// (LinkHooks::traffic).
//
// A reply, good or failed, counts for the command of the request before it; a failed reply with
// no request before it (a transact on a closed port) counts in the total only. Requests that are
// never answered (the writes) count as requests and nothing else, so they do not make the line
// look lossy.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "link/exchange.h"

namespace k5861 {

struct TrafficCounts {
  std::uint64_t requests = 0;
  std::uint64_t goodReplies = 0;
  std::uint64_t timeOuts = 0;
  std::uint64_t badChecksums = 0;
  std::uint64_t shortReplies = 0;
  std::uint64_t portLost = 0;
  // Replies refused as another instrument's (ReplyFailure::Stray).
  std::uint64_t strays = 0;
  // Bytes dropped while the line settled after a failed read (not replies: counted apart).
  std::uint64_t droppedBytes = 0;

  // Replies that were read, good or not.
  std::uint64_t RepliesRead() const {
    return goodReplies + timeOuts + badChecksums + shortReplies + portLost + strays;
  }
  std::uint64_t Failed() const { return RepliesRead() - goodReplies; }
  // Failed replies in percent of the replies read; 0 when none was read.
  double LostPercent() const {
    const std::uint64_t read = RepliesRead();
    return read == 0 ? 0.0 : 100.0 * static_cast<double>(Failed()) / static_cast<double>(read);
  }
  bool operator==(const TrafficCounts&) const = default;
};

class TrafficCounters {
 public:
  // Adds `event` to the counts.
  void Count(const TrafficEvent& event);
  // Back to nothing counted.
  void Reset();

  const TrafficCounts& Total() const { return total_; }
  // By command code, for every command seen since the last reset.
  const std::map<std::uint8_t, TrafficCounts>& PerCommand() const { return perCommand_; }

 private:
  TrafficCounts total_;
  std::map<std::uint8_t, TrafficCounts> perCommand_;
  std::optional<std::uint8_t> awaiting_;  // the command of the last request not yet answered
};

}  // namespace k5861
