// The state of the exported lines in the Prometheus text exposition format (0.0.4), named by
// Prometheus's conventions (base units, _total for counters, _info for identities):
//   - per line (labels line, port): k5861_port_open, k5861_port_opens_total and the traffic
//     counters (k5861_requests_total, k5861_good_replies_total, k5861_timeouts_total,
//     k5861_checksum_errors_total, k5861_short_replies_total, k5861_port_lost_total,
//     k5861_stray_replies_total, k5861_dropped_bytes_total);
//   - per configured instrument (labels line, port, address): k5861_instrument_up (a silent
//     address included), k5861_instrument_info (kind, model, firmware, text; once identified),
//     k5861_poll_cycles_total, k5861_absent_timeouts_total, k5861_poll_cycle_duration_seconds,
//     k5861_poll_failed_items,
//     k5861_last_good_reply_age_seconds;
//   - the readings, one gauge family per quantity (labels also kind, and phase or limit where
//     they apply), each present only while its item's last exchange was good;
//     k5861_transformer_multiplier{transformer}; k5861_status_register and k5861_status_bit{bit};
//   - k5861_build_info{version} and the process metrics (process_cpu_seconds_total,
//     process_resident_memory_bytes, process_virtual_memory_bytes, process_open_fds,
//     process_max_fds, process_start_time_seconds).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_state.h"

namespace k5861::exporter {

// What the system tells of this process; a value it does not tell is absent.
struct ProcessStats {
  std::optional<double> cpuSeconds;  // user and system time
  std::optional<double> residentBytes;
  std::optional<double> virtualBytes;
  std::optional<double> openFds;  // open file descriptors (handles on Windows)
  std::optional<double> maxFds;
  std::optional<double> startTimeSeconds;  // since the Unix epoch
};

// Reads them now (process_stats_posix.cpp, process_stats_win32.cpp).
ProcessStats ReadProcessStats();

// The exposition text of `lines` at `now`.
std::string MetricsText(const std::vector<lines::LineState>& lines,
                        lines::SteadyClock::time_point now, const ProcessStats& process,
                        std::string_view version);

// A label value with its backslashes, quotes and line breaks escaped.
std::string LabelValue(const std::string& value);

}  // namespace k5861::exporter
