// The latest readings and the line's traffic in the Prometheus text exposition format (0.0.4):
// one gauge family per quantity with labels port, address, kind and (three-phase kinds) phase,
// counters of the traffic, and the age of the last good reply.
//
// ExportState is shared by the poll (which feeds it) and the HTTP server (which renders it):
// every member locks, so the two never race.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "link/exchange.h"
#include "readings/cycle_record.h"
#include "traffic/counters.h"

namespace k5861::exporter {

using SteadyClock = std::chrono::steady_clock;

// Everything a scrape shows, copied out of ExportState.
struct ExportSnapshot {
  std::string port;
  std::uint8_t address = 0;
  std::uint8_t kind = 0;
  std::optional<CycleRecord> record;  // the last completed cycle
  std::uint64_t cycles = 0;           // completed cycles
  TrafficCounts traffic;
  std::optional<SteadyClock::time_point> lastGoodReply;
};

// The exposition text of `snapshot` at `now`: a failed reading of the last cycle is left out
// (absent, not zero); the age is left out before the first good reply.
std::string MetricsText(const ExportSnapshot& snapshot, SteadyClock::time_point now);

// A label value with its backslashes, quotes and line breaks escaped.
std::string LabelValue(const std::string& value);

class ExportState {
 public:
  ExportState(std::string port, std::uint8_t address, std::uint8_t kind = 0);

  // The kind, once the instrument has named it.
  void SetKind(std::uint8_t kind);

  // From the poll: a completed cycle; a request or reply on the line.
  void Record(const CycleRecord& record);
  void Traffic(const TrafficEvent& event);

  ExportSnapshot Snapshot() const;

 private:
  mutable std::mutex mutex_;
  ExportSnapshot snapshot_;
  TrafficCounters counters_;
};

}  // namespace k5861::exporter
