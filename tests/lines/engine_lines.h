// What the line engine's tests share: a line of the simulator at 19200 baud, instruments whose
// readings pass the wire unchanged, the engine's ports onto the simulator, and a bounded wait
// for a condition of the engine's snapshot.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lines/line_engine.h"
#include "sim/instrument.h"
#include "sim/simulated_port.h"
#include "support/instant_line.h"
#include "support/short_reads.h"

namespace k5861::lines {

inline constexpr int kFastIndex = 8;  // 19200 baud

// A line at 19200 baud polling `addresses` with the designed cycle (a test of the monitoring
// cycle sets its own).
inline LineConfig Line(const std::string& port, std::vector<std::uint8_t> addresses,
                       bool fast = true) {
  LineConfig line;
  line.port = port;
  line.baud = 19200;
  line.fast = fast;
  line.cycle.designed = true;
  for (const std::uint8_t address : addresses) line.instruments.push_back({address, {}});
  return line;
}

// Asks `engine` until `condition` holds of its snapshot, at most `limit`; the last snapshot.
inline std::vector<LineState> WaitFor(
    const LineEngine& engine, const std::function<bool(const std::vector<LineState>&)>& condition,
    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<LineState> snapshot = engine.Snapshot();
  while (!condition(snapshot) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    snapshot = engine.Snapshot();
  }
  return snapshot;
}

// The engine's options with reads that give up early (support/short_reads.h).
inline EngineOptions ShortReads() {
  EngineOptions options;
  options.openPort = k5861::test::OpenWithShortReads;
  return options;
}

inline const Reading* Find(const InstrumentState& instrument, const std::string& name) {
  for (const Reading& reading : instrument.readings)
    if (reading.name == name) return &reading;
  return nullptr;
}

// An instrument whose readings are exact binary fractions (they pass the wire unchanged).
inline sim::Instrument Known(char kind, std::uint8_t address, double base) {
  auto instrument = sim::Instrument::Make(kind, address, 3);
  for (auto& [key, value] : instrument.readings) value = base;
  instrument.params = {40.0, 0.5, 1000.0};
  instrument.status = 0x0102;
  instrument.SetUserText("Щит " + std::to_string(address));
  return instrument;
}

// The engine's options with ports onto `line` that take no time (support/instant_line.h).
inline EngineOptions InstantLine(const sim::SimulatedLine& line) {
  static const int kBaud = 19200;
  EngineOptions options;
  options.openPort =
      k5861::test::InstantLineHooks(line, &kBaud, std::make_shared<k5861::test::InstantLineLog>())
          .openPort;
  return options;
}

// The engine's ports onto `line` in-process, timed as the wire (sim/simulated_port.h): each
// instrument's reply comes at its own time, so a late one overlaps what the others answer, as on
// a real line, where the pseudo-terminal's simulator answers one request at a time.
inline EngineOptions TimedLine(const sim::SimulatedLine& line) {
  EngineOptions options;
  options.openPort = [line](const std::string&, int baud, const SerialTimeouts& timeouts,
                            SerialError*) { return sim::OpenSimulatedPort(line, baud, timeouts); };
  return options;
}

}  // namespace k5861::lines
