// What the line engine knows of its lines at one moment: the state every output of an exported
// line (the Prometheus text, the Modbus gateway) is rendered from. Plain values, copied out of the
// engine under its lock, so a reader never holds the engine up and never sees a half-updated
// instrument.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/cycle_record.h"
#include "traffic/counters.h"

namespace k5861::lines {

using SteadyClock = std::chrono::steady_clock;

// Where a line's port stands.
enum class PortStatus {
  NotOpenedYet,  // the line has not tried yet
  Open,
  Unavailable,  // it cannot be opened (missing, no right to it, no serial line): tried again
  Held,         // another program holds it: tried again
  Lost,         // it was open and failed (adapter pulled out): tried again
};

// One configured instrument (one address of one line).
struct InstrumentState {
  std::uint8_t address = 0;
  std::string name;  // the configuration's name of the instrument; empty when it has none
  // The identity, once the instrument has answered an identification; 0 before.
  std::uint8_t kind = 0;
  std::uint8_t version = 0;
  std::string model;  // the kind's model name ("TW5861"); empty before the identification
  // The kind's readings in poll order (the readings log's columns). Each value is that of the
  // item's last exchange: it is cleared the moment that item's exchange fails, not a cycle later.
  std::vector<Reading> readings;
  std::optional<std::string> userText;  // trimmed of its padding; none when not read whole
  std::optional<std::uint16_t> status;  // of the last good measurement reply
  bool up = false;  // the last completed cycle (or identification attempt) got good replies
  std::optional<SteadyClock::time_point> lastGoodReply;
  std::uint64_t cycles = 0;  // completed cycles
  std::optional<std::chrono::duration<double>> lastCycleDuration;
  std::vector<std::string> failedLastCycle;  // FailedNames of the last completed cycle
  // Identifications that were not answered while the instrument was down (never answered, or
  // given up): counted apart from the line's time-outs, so an absent meter does not make a
  // healthy line look lossy.
  std::uint64_t absentTimeouts = 0;
  std::uint64_t strays = 0;  // replies to its requests refused as another instrument's
};

// One line: a port at one rate and the instruments polled on it in turn.
struct LineState {
  std::string name;  // the line's name in the configuration (the port when not named)
  std::string port;
  int baud = 2400;
  int unitOffset = 0;  // added to an address to make the line's Modbus unit ids
  bool portOpen = false;
  PortStatus portStatus = PortStatus::NotOpenedYet;
  std::string portError;        // why the port is closed, in the run's language; empty while open
  std::uint64_t portOpens = 0;  // good opens of the port: the first, then every reopen
  TrafficCounts traffic;
  std::vector<InstrumentState> instruments;
};

}  // namespace k5861::lines
