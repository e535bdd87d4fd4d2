// The line engine against the line simulator: the requests of `k5861-cli poll` per instrument,
// instruments in turn, a silent one given up without stalling the others, a reading cleared the
// moment its item fails, a missing or lost port reopened, "all" found by a scan. Where the line's
// pacing is not the point (the order of the requests, values, turns, give-ups, the scan), the
// engine's port is one onto the simulator's line that takes no time (support/instant_line.h);
// the paced poll, a failing item, a port lost and found and Stop go through real ports.
#include "lines/line_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "cli/poller.h"
#include "engine_lines.h"
#include "link/commands.h"
#include "service/identify.h"
#include "sim/line_simulator.h"
#include "support/instant_line.h"
#include "support/port_link.h"
#include "support/short_reads.h"
#include "support/sim_line.h"

namespace k5861::lines {
namespace {

using namespace std::chrono_literals;

TEST(LineEngine, AnInstrumentGetsTheRequestsOfPollPacedAndFast) {
  // The reference: identification and two cycles of `k5861-cli poll`'s poller, fast (paced, it
  // sends the same requests in the same order: the poll command's tests hold it to that), over
  // a line that takes no time.
  std::vector<std::string> expected;
  {
    sim::SimulatedLine reference;
    sim::Instrument voltmeter = Known('U', 5, 2.5);
    voltmeter.baudIndex = kFastIndex;
    reference.AddInstrument(voltmeter);
    const int baud = 19200;
    Link link(test::InstantLineHooks(reference, &baud, std::make_shared<test::InstantLineLog>()));
    link.OpenPort();
    ASSERT_TRUE(service::Identify(link, 5));
    int cycles = 0;
    cli::Poller poller(link, 5, 'U', 19200, true, [&cycles](const CycleRecord&) { ++cycles; });
    poller.Run([&cycles] { return cycles >= 2; });
    expected = test::RequestTexts(reference);
  }
  ASSERT_GT(expected.size(), 2u * 30);
  ASSERT_EQ(expected.size() % 2, 1u);  // the identification and two cycles of the same length
  // Paced through a real port (the poll interval between the steps, the replies at line
  // speed); fast through a port that takes no time, as the order is the point there. Fast, the
  // two cycles: the second starts with the d0 the user text left (1F); paced, the first cycle and
  // the request that starts the second (its d0 the same).
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "paced");
    const std::size_t checked = fast ? expected.size() : expected.size() / 2 + 2;
    sim::LineSimulator line;
    ASSERT_TRUE(test::StartSimLine(line, {Known('U', 5, 2.5)}, kFastIndex));
    LineEngine engine({Line(line.DevicePath(), {5}, fast)},
                      fast ? InstantLine(line) : ShortReads());
    engine.Start();
    WaitFor(engine, [&line, checked](const auto&) { return line.Requests().size() >= checked; });
    engine.Stop();
    std::vector<std::string> wire = test::RequestTexts(line);
    ASSERT_GE(wire.size(), checked);
    wire.resize(checked);
    EXPECT_EQ(wire, std::vector<std::string>(expected.begin(), expected.begin() + checked));
  }
}

TEST(LineEngine, InstrumentsOfALineArePolledInTurnWithTheirValues) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(
      line, {Known('P', 1, 1.5), Known('U', 2, 230.5), Known('F', 3, 50.25)}, kFastIndex));
  LineEngine engine({Line(line.DevicePath(), {1, 2, 3})}, InstantLine(line));
  engine.Start();
  const auto snapshot = WaitFor(engine, [](const auto& s) {
    for (const InstrumentState& instrument : s[0].instruments)
      if (instrument.cycles < 2) return false;
    return true;
  });
  engine.Stop();
  const LineState& state = snapshot.at(0);
  EXPECT_TRUE(state.portOpen);
  EXPECT_EQ(state.portOpens, 1u);
  EXPECT_EQ(state.traffic.timeOuts, 0u);
  struct Expect {
    char kind;
    std::string model, reading;
    double value;
  };
  const Expect expects[] = {{'P', "TW5861", "Pa", 1.5},
                            {'U', "MV5861/TV5861", "U", 230.5},
                            {'F', "MH5861/TH5861", "F", 50.25}};
  ASSERT_EQ(state.instruments.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const InstrumentState& instrument = state.instruments[i];
    SCOPED_TRACE(expects[i].kind);
    EXPECT_EQ(instrument.address, i + 1);
    EXPECT_EQ(instrument.kind, expects[i].kind);
    EXPECT_EQ(instrument.version, 3);
    EXPECT_EQ(instrument.model, expects[i].model);
    EXPECT_TRUE(instrument.up);
    EXPECT_EQ(instrument.status, 0x0102);
    EXPECT_EQ(instrument.userText, "Щит " + std::to_string(i + 1));
    EXPECT_TRUE(instrument.failedLastCycle.empty());
    ASSERT_TRUE(instrument.lastCycleDuration);
    EXPECT_GT(instrument.lastCycleDuration->count(), 0);
    const Reading* reading = Find(instrument, expects[i].reading);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->value, expects[i].value);
    if (expects[i].kind == 'F') continue;  // the frequency meter has no ratio
    const Reading* ratio = Find(instrument, "Kн");
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->value, 40.0);
  }
  // Cycle by cycle: the requests go to 1, 2, 3, 1, 2, 3 in runs.
  std::vector<std::string> runs;
  for (const std::string& request : test::RequestTexts(line))
    if (runs.empty() || runs.back() != request.substr(0, 2)) runs.push_back(request.substr(0, 2));
  ASSERT_GE(runs.size(), 6u);
  runs.resize(6);
  EXPECT_EQ(runs, (std::vector<std::string>{"01", "02", "03", "01", "02", "03"}));
}

TEST(LineEngine, ASilentInstrumentIsDownWithoutStallingTheOthersAndComesBack) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {Known('U', 1, 230.5), Known('I', 2, 4.5)}, kFastIndex));
  LineEngine engine({Line(line.DevicePath(), {1, 2, 9})}, InstantLine(line));  // nobody at 9
  engine.Start();
  auto snapshot = WaitFor(engine, [](const auto& s) {
    return s[0].instruments[0].cycles >= 1 && s[0].instruments[1].cycles >= 1;
  });
  ASSERT_TRUE(snapshot[0].instruments[1].up);
  EXPECT_FALSE(snapshot[0].instruments[2].up);
  EXPECT_EQ(snapshot[0].instruments[2].kind, 0);

  // The ammeter falls silent in the middle of its polling.
  line.AddFault({.fault = sim::Fault::Silent, .address = 2, .count = -1});
  const std::size_t faultFrom = test::RequestTexts(line).size();
  const std::uint64_t before = snapshot[0].instruments[0].cycles;
  snapshot = WaitFor(engine, [before](const auto& s) {
    return !s[0].instruments[1].up && s[0].instruments[0].cycles >= before + 3;
  });
  const InstrumentState& silent = snapshot[0].instruments[1];
  EXPECT_FALSE(silent.up);
  EXPECT_EQ(silent.kind, 'I');  // who it was stays known
  for (const Reading& reading : silent.readings) EXPECT_FALSE(reading.value) << reading.name;
  EXPECT_FALSE(silent.status);
  EXPECT_TRUE(snapshot[0].instruments[0].up);
  EXPECT_GE(snapshot[0].instruments[0].cycles, before + 3);
  // Once given up, a silent address costs one identification a round: between two cycles of
  // the voltmeter there are at most kSilentReadsToGiveUp requests to the ammeter and one to 9.
  // (Counted from the first voltmeter request after the fault: the ammeter's cycle in progress
  // then began with good replies.)
  const std::vector<std::string> wire = test::RequestTexts(line);
  int toTwo = 0, most = 0;
  bool counting = false;
  for (std::size_t i = faultFrom; i < wire.size(); ++i) {
    if (wire[i].rfind("01 ", 0) == 0) {
      counting = true;
      toTwo = 0;
    }
    if (counting && wire[i].rfind("02 ", 0) == 0) most = std::max(most, ++toTwo);
  }
  EXPECT_GE(most, 1);
  EXPECT_LE(most, kSilentReadsToGiveUp);

  line.ClearFaults();
  snapshot = WaitFor(engine, [](const auto& s) {
    const InstrumentState& back = s[0].instruments[1];
    return back.up && back.readings.at(0).value.has_value();
  });
  engine.Stop();
  EXPECT_TRUE(snapshot[0].instruments[1].up);
  EXPECT_EQ(snapshot[0].instruments[1].readings.at(0).value, 4.5);
}

TEST(LineEngine, AReadingIsClearedTheMomentItsItemFailsNotACycleLater) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {Known('U', 4, 230.5)}, kFastIndex));
  LineEngine engine({Line(line.DevicePath(), {4})}, ShortReads());
  engine.Start();
  WaitFor(engine, [](const auto& s) { return s[0].instruments[0].cycles >= 1; });
  // The voltage ratio (0x91) fails from now on; 34 exchanges (setpoints, user text) follow it
  // in the cycle.
  line.AddFault(
      {.fault = sim::Fault::BadChecksum, .address = 4, .command = kCmdReadParam1, .count = -1});
  const auto snapshot = WaitFor(engine, [](const auto& s) {
    const Reading* ratio = Find(s[0].instruments[0], "Kн");
    return ratio != nullptr && !ratio->value;
  });
  engine.Stop();
  const InstrumentState& instrument = snapshot[0].instruments[0];
  ASSERT_FALSE(Find(instrument, "Kн")->value);
  // The cycle in which it failed has not completed yet: the last completed one had it good.
  EXPECT_TRUE(instrument.failedLastCycle.empty());
  EXPECT_EQ(Find(instrument, "U")->value, 230.5);
  EXPECT_TRUE(instrument.up);
}

TEST(LineEngine, AMissingPortIsWaitedForAndALostOneReopened) {
  test::PortLink port("engine");
  EngineOptions options = ShortReads();
  options.reopenInterval = 50ms;
  LineEngine engine({Line(port.Path(), {6})}, options);
  engine.Start();
  auto snapshot =
      WaitFor(engine, [](const auto& s) { return s[0].portStatus != PortStatus::NotOpenedYet; });
  EXPECT_FALSE(snapshot[0].portOpen);
  EXPECT_FALSE(snapshot[0].portError.empty());
  EXPECT_EQ(snapshot[0].portOpens, 0u);

  auto first = std::make_unique<sim::LineSimulator>();
  ASSERT_TRUE(test::StartSimLine(*first, {Known('U', 6, 230.5)}, kFastIndex));
  port.PointTo(first->DevicePath());
  snapshot = WaitFor(engine, [](const auto& s) { return s[0].instruments[0].cycles >= 1; });
  ASSERT_TRUE(snapshot[0].portOpen);
  EXPECT_EQ(snapshot[0].portOpens, 1u);
  const std::uint64_t requests = snapshot[0].traffic.requests;

  first.reset();  // the line vanishes
  snapshot = WaitFor(engine, [](const auto& s) { return !s[0].portOpen; });
  EXPECT_FALSE(snapshot[0].portOpen);
  EXPECT_FALSE(snapshot[0].portError.empty());
  EXPECT_FALSE(snapshot[0].instruments[0].up);
  EXPECT_FALSE(snapshot[0].instruments[0].readings.at(0).value);

  sim::LineSimulator second;
  ASSERT_TRUE(test::StartSimLine(second, {Known('U', 6, 231.5)}, kFastIndex));
  port.PointTo(second.DevicePath());
  snapshot = WaitFor(engine, [](const auto& s) {
    return s[0].portOpens >= 2 && s[0].instruments[0].up &&
           s[0].instruments[0].readings.at(0).value == 231.5;
  });
  engine.Stop();
  EXPECT_EQ(snapshot[0].portOpens, 2u);
  EXPECT_TRUE(snapshot[0].instruments[0].up);
  EXPECT_GT(snapshot[0].traffic.requests, requests);
  // A lost port counts, whether the hang-up met a write or a read.
  EXPECT_GE(snapshot[0].traffic.portLost, 1u);
}

// An output that pushes (MQTT) is told of the changes and takes a snapshot right then (told
// outside the engine's lock, or that snapshot would deadlock): it sees the cycles as they come,
// and a reload is told too.
TEST(LineEngine, AChangeIsToldWithTheChangeAlreadyInTheSnapshot) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {Known('U', 4, 230.5)}, kFastIndex));
  EngineOptions options;
  std::mutex mutex;
  std::vector<std::uint64_t> cyclesSeen;  // at each telling
  std::vector<std::size_t> linesSeen;
  LineEngine* watched = nullptr;
  options.changed = [&] {
    const auto snapshot = watched->Snapshot();
    std::lock_guard lock(mutex);
    linesSeen.push_back(snapshot.size());
    cyclesSeen.push_back(snapshot.empty() || snapshot[0].instruments.empty()
                             ? 0
                             : snapshot[0].instruments[0].cycles);
  };
  LineEngine engine({Line(line.DevicePath(), {4})}, options);
  watched = &engine;
  engine.Start();
  WaitFor(engine, [](const auto& s) { return s[0].instruments[0].cycles >= 2; });
  engine.Reload({Line(line.DevicePath(), {4}), Line("/nonexistent/k5861-port", {1})});
  engine.Stop();
  std::lock_guard lock(mutex);
  // The tellings saw the first and the second cycle done.
  EXPECT_NE(std::find(cyclesSeen.begin(), cyclesSeen.end(), 1u), cyclesSeen.end());
  EXPECT_NE(std::find(cyclesSeen.begin(), cyclesSeen.end(), 2u), cyclesSeen.end());
  // The reload's new line was told.
  EXPECT_NE(std::find(linesSeen.begin(), linesSeen.end(), 2u), linesSeen.end());
}

TEST(LineEngine, AllIsWhatAScanFindsAndLaterArrivalsAreFound) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {Known('U', 2, 230.5), Known('F', 5, 50.25)}, kFastIndex));
  LineConfig config = Line(line.DevicePath(), {});
  config.allAddresses = true;
  config.scanFirst = 2;
  config.scanLast = 5;
  EngineOptions options = InstantLine(line);
  options.recheckInterval = 0ms;
  LineEngine engine({config}, options);
  engine.Start();
  auto snapshot = WaitFor(engine, [](const auto& s) {
    return s[0].instruments.size() == 2 && s[0].instruments[1].cycles >= 1;
  });
  ASSERT_EQ(snapshot[0].instruments.size(), 2u);
  EXPECT_EQ(snapshot[0].instruments[0].address, 2);
  EXPECT_EQ(snapshot[0].instruments[1].address, 5);
  EXPECT_EQ(snapshot[0].instruments[1].kind, 'F');

  // Found when the rechecks of the addresses not polled (3 and 4 in turn) come to it.
  auto late = Known('I', 3, 4.5);
  late.baudIndex = kFastIndex;
  line.AddInstrument(late);
  snapshot = WaitFor(engine, [](const auto& s) {
    return s[0].instruments.size() == 3 && s[0].instruments[2].cycles >= 1;
  });
  engine.Stop();
  ASSERT_EQ(snapshot[0].instruments.size(), 3u);
  EXPECT_EQ(snapshot[0].instruments[2].address, 3);
  EXPECT_TRUE(snapshot[0].instruments[2].up);
}

TEST(LineEngine, StopEndsLinesThatWaitOnTimeOutsAndOpens) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {}, kFastIndex));
  // A paced line of silent addresses (time-outs and ticks to wait on; the highest rate, as what
  // is checked is that Stop ends it, not how long it would wait) and a missing port.
  LineConfig paced = Line(line.DevicePath(), {1, 2, 3}, false);
  EngineOptions options;
  options.reopenInterval = 1h;  // the missing port's wait must end on Stop, not by itself
  LineEngine engine({paced, Line("/nonexistent/k5861-port", {1})}, options);
  engine.Start();
  WaitFor(engine,
          [](const auto& s) { return s[0].traffic.requests >= 1 && !s[1].portError.empty(); });
  engine.Stop();
  const auto snapshot = engine.Snapshot();
  EXPECT_FALSE(snapshot[1].portOpen);
  for (const InstrumentState& instrument : snapshot[0].instruments) EXPECT_FALSE(instrument.up);
}

}  // namespace
}  // namespace k5861::lines
