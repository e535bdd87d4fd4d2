/*
 * Copies each line event into a record that outlives the link's buffers, and hands the last
 * request to the reply or failure that follows it.
 */
#include "traffic/traffic_record.h"

#include <algorithm>

namespace k5861 {

TrafficRecord TrafficRecorder::Record(const TrafficEvent& event, std::chrono::nanoseconds time) {
  TrafficRecord record;
  record.time = time;
  record.kind = event.kind;
  record.failure = event.failure;
  const int count =
      event.bytes == nullptr ? 0 : std::clamp(event.count, 0, static_cast<int>(kMaxTrafficBytes));
  record.count = static_cast<std::uint8_t>(count);
  // With no source the record's own array stands in, and zero bytes are copied.
  std::copy_n(event.bytes == nullptr ? record.bytes.data() : event.bytes, count,
              record.bytes.begin());
  if (event.kind == TrafficEvent::Kind::Request) {
    RequestBytes request{};
    std::copy_n(record.bytes.begin(), std::min<std::size_t>(count, kRequestSize), request.begin());
    // Replaces a request that was never answered.
    pending_ = request;
  } else if (event.kind != TrafficEvent::Kind::Dropped) {  // dropped bytes answer no request
    record.request = pending_;                             // one reply answers one request
    pending_.reset();
  }
  return record;
}

}  // namespace k5861
