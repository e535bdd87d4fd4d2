/*
 * Books each traffic event in the total, then under a command code when one is known. A request
 * leaves its code in awaiting_ and the next reply or failure takes it out, so events must arrive
 * in line order.
 */
#include "traffic/counters.h"

#include <algorithm>

#include "link/frame.h"

namespace k5861 {
namespace {

void Add(TrafficCounts& counts, const TrafficEvent& event) {
  using Kind = TrafficEvent::Kind;
  switch (event.kind) {
    case Kind::Request:
      ++counts.requests;
      return;
    case Kind::Reply:
      ++counts.goodReplies;
      return;
    case Kind::Dropped:
      // Clamped first: a negative count cast to unsigned would add an enormous number.
      counts.droppedBytes += static_cast<std::uint64_t>(std::max(event.count, 0));
      return;
    case Kind::FailedReply:
      break;
  }
  switch (event.failure) {
    case ReplyFailure::TimedOut:
      ++counts.timeOuts;
      break;
    case ReplyFailure::Short:
      ++counts.shortReplies;
      break;
    case ReplyFailure::BadChecksum:
      ++counts.badChecksums;
      break;
    case ReplyFailure::PortLost:
      ++counts.portLost;
      break;
    case ReplyFailure::Stray:
      ++counts.strays;
      break;
    case ReplyFailure::None:
      break;  // not a failure: nothing to count
  }
}

}  // namespace

void TrafficCounters::Count(const TrafficEvent& event) {
  // Returns before awaiting_ is touched, so the request still waits for its reply.
  if (event.kind == TrafficEvent::Kind::FailedReply && event.failure == ReplyFailure::None) return;
  Add(total_, event);
  if (event.kind == TrafficEvent::Kind::Dropped) return;  // answers no request
  std::optional<std::uint8_t> command;
  if (event.kind == TrafficEvent::Kind::Request) {
    if (event.bytes != nullptr && event.count > static_cast<int>(kReqCommand))
      command = event.bytes[kReqCommand];
    // Stored even when empty: a request too short to hold a command clears the older one.
    awaiting_ = command;
  } else {
    command = awaiting_;
    awaiting_.reset();
  }
  if (command) Add(perCommand_[*command], event);
}

void TrafficCounters::Reset() {
  total_ = {};
  perCommand_.clear();
  awaiting_.reset();
}

}  // namespace k5861
