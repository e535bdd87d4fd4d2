// The engine never files a reply under the wrong instrument: a late instrument's replies, which
// reach the line while another is asked, are refused as strays; an instrument stopped and
// resumed comes back as itself; an identification naming another kind changes nothing until a
// second one confirms it; an address that never answers is asked less and less, its time-outs
// counted apart; the monitoring cycle reads the settings and the text only now and then; a
// configuration read again replaces the lines, or changes nothing when it is invalid.
//
// A late instrument runs on the simulator's pseudo-terminal, which answers one request at a time:
// a reply 500 ms late (past the read time-outs and the settle time) goes out before the
// simulator takes the next request, so it arrives as the reply to whatever the program asked
// next; or on the in-process line timed as the wire, where every reply comes at its own time.
// The rest runs on the instant line (support/instant_line.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine_lines.h"
#include "lines/line_engine.h"
#include "lines/line_reload.h"
#include "link/commands.h"
#include "link/frame.h"
#include "sim/line_simulator.h"
#include "support/sim_line.h"

namespace k5861::lines {
namespace {

using namespace std::chrono_literals;

// Past the read time-outs (410 ms at 19200 baud) and the settle time after them (35 ms): the
// late reply comes while the next request waits for its answer.
constexpr int kLatePauseMs = 500;

// The events an engine told, kept for a test.
struct Events {
  std::mutex mutex;
  std::vector<LineEvent> events;
  LineEventSink Sink() {
    return [this](const LineEvent& event) {
      std::lock_guard lock(mutex);
      events.push_back(event);
    };
  }
  int Count(LineEventKind kind, int address = -1) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const LineEvent& e) {
      return e.kind == kind && (address < 0 || (e.address && *e.address == address));
    }));
  }
};

// What each address of a test line is; readings of a Known instrument are its base value, its
// ratios and setpoints the stored parameters.
struct Truth {
  char kind;
  double base;
};

// Every instrument of `line` that shows an identity shows its own, and every value it shows is
// one the instrument holds: never another instrument's reading or identity.
void ExpectNothingMisfiled(const LineState& line, const std::map<int, Truth>& truth) {
  for (const InstrumentState& instrument : line.instruments) {
    const Truth& own = truth.at(instrument.address);
    if (instrument.kind != 0) {
      EXPECT_EQ(instrument.kind, own.kind) << "address " << int{instrument.address};
      EXPECT_EQ(instrument.version, 3) << "address " << int{instrument.address};
    }
    const std::set<double> held{own.base, 40.0, 0.5, 1000.0};
    for (const Reading& reading : instrument.readings) {
      if (reading.value) {
        EXPECT_TRUE(held.count(*reading.value)) << "address " << int{instrument.address} << " "
                                                << reading.name << " = " << *reading.value;
      }
    }
    if (instrument.userText) {
      EXPECT_EQ(*instrument.userText, "Щит " + std::to_string(instrument.address));
    }
  }
}

// Polls `engine` until `done` holds (at most `limit`), checking every snapshot on the way.
std::vector<LineState> WatchUntil(const LineEngine& engine, const std::map<int, Truth>& truth,
                                  const std::function<bool(const LineState&)>& done,
                                  std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<LineState> snapshot = engine.Snapshot();
  for (;;) {
    ExpectNothingMisfiled(snapshot.at(0), truth);
    if (::testing::Test::HasFailure() || done(snapshot[0]) ||
        std::chrono::steady_clock::now() >= deadline)
      return snapshot;
    std::this_thread::sleep_for(5ms);
    snapshot = engine.Snapshot();
  }
}

const InstrumentState& At(const LineState& line, int address) {
  for (const InstrumentState& instrument : line.instruments)
    if (instrument.address == address) return instrument;
  throw std::out_of_range("no instrument at " + std::to_string(address));
}

TEST(LineTrust, ALateInstrumentsRepliesAreRefusedNotFiledUnderTheNextRequest) {
  // A wattmeter at 3, a voltmeter at 40 that answers every request 500 ms late, a frequency
  // meter at 200: the late identification reply reaches the line while 200 is asked.
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(
      line, {Known('P', 3, 1.5), Known('U', 40, 230.5), Known('F', 200, 50.25)}, kFastIndex));
  line.AddFault({.fault = sim::Fault::Late, .address = 40, .count = -1, .pauseMs = kLatePauseMs});
  Events events;
  EngineOptions options;
  options.events = events.Sink();
  LineConfig config = Line(line.DevicePath(), {3, 40, 200});
  config.cycle = CyclePlan::Monitoring(60s, 600s);
  LineEngine engine({config}, options);
  engine.Start();
  const std::map<int, Truth> truth{{3, {'P', 1.5}}, {40, {'U', 230.5}}, {200, {'F', 50.25}}};
  auto snapshot = WatchUntil(engine, truth, [](const LineState& s) {
    return s.traffic.strays >= 3 && At(s, 3).cycles >= 3 && At(s, 200).cycles >= 3;
  });
  // The reading a stray took the place of is read again in the next cycle.
  snapshot = WatchUntil(engine, truth, [](const LineState& s) {
    return At(s, 3).up && At(s, 200).up && Find(At(s, 200), "F")->value &&
           Find(At(s, 3), "Pa")->value;
  });
  engine.Stop();
  const LineState& state = snapshot[0];
  EXPECT_GE(state.traffic.strays, 3u);
  EXPECT_TRUE(At(state, 3).up);
  EXPECT_TRUE(At(state, 200).up);
  EXPECT_EQ(Find(At(state, 200), "F")->value, 50.25);
  EXPECT_EQ(Find(At(state, 3), "Pa")->value, 1.5);
  // The late voltmeter never answers in time: down, asked less and less, said once.
  EXPECT_FALSE(At(state, 40).up);
  EXPECT_EQ(events.Count(LineEventKind::NeverAnswered, 40), 1);
  EXPECT_EQ(events.Count(LineEventKind::KindChanged), 0);
  EXPECT_GE(events.Count(LineEventKind::StraysRefused), 1);
}

TEST(LineTrust, AStoppedInstrumentComesBackAsItselfWhileALateOneTalks) {
  // The voltmeter at 40 identifies in time but answers its measurement 500 ms late, so its late
  // reply comes while the wattmeter at 3 is asked; stopped, its identification meets it. The
  // line is timed in-process, each reply at its own time, as on a real line.
  sim::SimulatedLine line;
  for (sim::Instrument instrument : {Known('P', 3, 1.5), Known('U', 40, 230.5)}) {
    instrument.baudIndex = kFastIndex;
    line.AddInstrument(instrument);
  }
  // From its second measurement on: the first cycle reads its settings and text undisturbed, and
  // the monitoring cycles after it are the late measurement alone.
  const sim::FaultRule late{.fault = sim::Fault::Late,
                            .address = 40,
                            .command = kCmdReadVoltage,
                            .skip = 1,
                            .count = -1,
                            .pauseMs = kLatePauseMs};
  line.AddFault(late);
  Events events;
  EngineOptions options = TimedLine(line);
  options.events = events.Sink();
  LineConfig config = Line("timed", {3, 40});
  config.cycle = CyclePlan::Monitoring(60s, 600s);
  LineEngine engine({config}, options);
  engine.Start();
  const std::map<int, Truth> truth{{3, {'P', 1.5}}, {40, {'U', 230.5}}};
  auto snapshot =
      WatchUntil(engine, truth, [](const LineState& s) { return At(s, 3).cycles >= 2; });
  ASSERT_GE(At(snapshot[0], 3).cycles, 2u);

  // Its cycles begin with the voltmeter's late reply (refused); once it is given up, its
  // identifications meet them too.
  line.AddFault({.fault = sim::Fault::Silent, .address = 3, .count = -1});
  snapshot = WatchUntil(engine, truth, [](const LineState& s) { return !At(s, 3).up; });
  const std::uint64_t strays = At(snapshot[0], 3).strays;
  snapshot =
      WatchUntil(engine, truth, [strays](const LineState& s) { return At(s, 3).strays > strays; });
  EXPECT_FALSE(At(snapshot[0], 3).up);
  EXPECT_GT(At(snapshot[0], 3).strays, strays) << "the late replies met the stopped wattmeter";

  line.ClearFaults();  // the wattmeter resumes; the voltmeter stays late
  line.AddFault(late);
  const std::uint64_t before = At(snapshot[0], 3).cycles;
  snapshot = WatchUntil(engine, truth, [before](const LineState& s) {
    return At(s, 3).up && At(s, 3).cycles > before;
  });
  engine.Stop();
  const InstrumentState& back = At(snapshot[0], 3);
  EXPECT_TRUE(back.up);
  EXPECT_EQ(back.kind, 'P');
  EXPECT_EQ(Find(back, "Ua")->value, 1.5);
  EXPECT_EQ(events.Count(LineEventKind::Silent, 3), 1);
  EXPECT_EQ(events.Count(LineEventKind::KindChanged), 0);
  EXPECT_GE(events.Count(LineEventKind::Answers, 3), 2);
}

TEST(LineTrust, AnotherKindCountsOnlyWhenASecondIdentificationSaysSo) {
  sim::SimulatedLine line;
  for (sim::Instrument instrument : {Known('U', 1, 230.5), Known('P', 3, 1.5)}) {
    instrument.baudIndex = kFastIndex;
    line.AddInstrument(instrument);
  }
  Events events;
  EngineOptions options = InstantLine(line);
  options.events = events.Sink();
  LineEngine engine({Line("instant", {1, 3})}, options);
  engine.Start();
  auto snapshot = WaitFor(engine, [](const auto& s) { return At(s[0], 3).cycles >= 1; });
  ASSERT_TRUE(At(snapshot[0], 3).up);

  // Falls silent for three reads (given up), then one identification names a voltmeter.
  const auto infoRequests = [&line] {
    int n = 0;
    for (const std::string& request : k5861::test::RequestTexts(line))
      n += request.rfind("03 9E", 0) == 0;
    return n;
  };
  const int asked = infoRequests();
  line.AddFault({.fault = sim::Fault::Silent, .address = 3, .count = 3});
  line.AddFault({.fault = sim::Fault::OtherKind,
                 .address = 3,
                 .command = kCmdReadInfo,
                 .count = 1,
                 .asKind = 'U'});
  // Given up, then found again: its second "answers" (the odd one was not taken).
  snapshot = WaitFor(engine, [&](const auto& s) {
    EXPECT_NE(At(s[0], 3).kind, 'U');
    return events.Count(LineEventKind::Answers, 3) >= 2;
  });
  EXPECT_EQ(events.Count(LineEventKind::Silent, 3), 1);
  EXPECT_EQ(At(snapshot[0], 3).kind, 'P');
  EXPECT_TRUE(At(snapshot[0], 3).up);
  EXPECT_GE(infoRequests() - asked, 3) << "the odd answer, the one that did not confirm it, and "
                                          "the identification that found the wattmeter";
  EXPECT_EQ(events.Count(LineEventKind::KindChanged), 0);

  // From now on it says it is a voltmeter: two identifications agree, the kind changes, the
  // wattmeter's readings go, and the log warns.
  line.ClearFaults();
  line.AddFault({.fault = sim::Fault::Silent, .address = 3, .count = 3});
  line.AddFault({.fault = sim::Fault::OtherKind,
                 .address = 3,
                 .command = kCmdReadInfo,
                 .count = -1,
                 .asKind = 'U'});
  snapshot = WaitFor(engine, [](const auto& s) { return At(s[0], 3).kind == 'U'; });
  engine.Stop();
  const InstrumentState& changed = At(snapshot[0], 3);
  EXPECT_EQ(changed.kind, 'U');
  EXPECT_EQ(changed.model, "MV5861/TV5861");
  EXPECT_EQ(Find(changed, "Pa"), nullptr);
  EXPECT_NE(Find(changed, "U"), nullptr);
  ASSERT_EQ(events.Count(LineEventKind::KindChanged, 3), 1);
  std::lock_guard lock(events.mutex);
  for (const LineEvent& event : events.events) {
    if (event.kind != LineEventKind::KindChanged) continue;
    EXPECT_EQ(event.previousKind, 'P');
    EXPECT_EQ(event.kindLetter, 'U');
    EXPECT_TRUE(IsWarning(event.kind));
  }
}

TEST(LineTrust, ADeadAddressIsAskedAfterOneTwoFourUpTo64RoundsItsTimeOutsApart) {
  sim::SimulatedLine line;
  sim::Instrument voltmeter = Known('U', 1, 230.5);
  voltmeter.baudIndex = kFastIndex;
  line.AddInstrument(voltmeter);
  Events events;
  EngineOptions options = InstantLine(line);
  options.events = events.Sink();
  LineConfig config = Line("instant", {1, 9});      // nobody at 9
  config.cycle = CyclePlan::Monitoring(60s, 600s);  // one exchange a round at 1
  LineEngine engine({config}, options);
  engine.Start();
  // 200 rounds: tries at rounds 0, 2, 5, 10, 19, 36, 69, 134 and 199.
  WaitFor(engine, [](const auto& s) { return At(s[0], 1).cycles >= 200; });
  engine.Stop();
  const auto snapshot = engine.Snapshot();
  // The rounds between two questions to 9, counted by the voltmeter's cycles (each begins with
  // its voltage request).
  std::vector<int> gaps;
  int rounds = 0;
  bool asked = false;
  for (const std::string& request : k5861::test::RequestTexts(line)) {
    if (request.rfind("01 55", 0) == 0) ++rounds;
    if (request.rfind("09 ", 0) != 0) continue;
    if (asked) gaps.push_back(rounds);
    asked = true;
    rounds = 0;
  }
  ASSERT_GE(gaps.size(), 7u);
  const std::vector<int> doubling{2, 3, 5, 9, 17, 33, 65, 65};
  for (std::size_t i = 0; i < gaps.size() && i < doubling.size(); ++i)
    EXPECT_EQ(gaps[i], doubling[i]) << "gap " << i;
  const LineState& state = snapshot[0];
  // Its time-outs are its own: the line's stay clean for the "replies lost" alert.
  EXPECT_EQ(At(state, 9).absentTimeouts, gaps.size() + 1);
  EXPECT_EQ(state.traffic.timeOuts, 0u);
  EXPECT_DOUBLE_EQ(state.traffic.LostPercent(), 0.0);
  EXPECT_EQ(events.Count(LineEventKind::NeverAnswered, 9), 1);
  EXPECT_EQ(events.Count(LineEventKind::Silent, 9), 0);
}

TEST(LineTrust, TheMonitoringCycleReadsTheSettingsAndTheTextNowAndThen) {
  sim::SimulatedLine line;
  sim::Instrument voltmeter = Known('U', 1, 230.5);
  voltmeter.baudIndex = kFastIndex;
  line.AddInstrument(voltmeter);
  struct Case {
    const char* what;
    CyclePlan plan;
    bool ratioFailsOnce;  // then it is read again in the next cycle, not an hour later
  };
  const Case cases[] = {
      {"designed", CyclePlan{}, false},
      {"monitoring", CyclePlan::Monitoring(1h, 1h), false},
      {"monitoring, the ratio failing once", CyclePlan::Monitoring(1h, 1h), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line.ClearTraffic();
    line.ClearFaults();
    if (c.ratioFailsOnce)
      line.AddFault({.fault = sim::Fault::Silent, .address = 1, .command = kCmdReadParam1});
    LineConfig config = Line("instant", {1});
    config.cycle = c.plan;
    LineEngine engine({config}, InstantLine(line));
    engine.Start();
    const auto snapshot = WaitFor(engine, [](const auto& s) { return At(s[0], 1).cycles >= 20; });
    engine.Stop();
    const InstrumentState& voltmeter = At(snapshot[0], 1);
    // Whatever the cycle, a completed one shows every reading and the text.
    EXPECT_TRUE(voltmeter.failedLastCycle.empty());
    EXPECT_EQ(Find(voltmeter, "Kн")->value, 40.0);
    EXPECT_EQ(voltmeter.userText, "Щит 1");
    const std::uint64_t done = voltmeter.cycles;
    std::map<std::string, int> byCommand;
    for (const std::string& request : k5861::test::RequestTexts(line))
      ++byCommand[request.substr(3, 2)];
    // Requests of the cycles completed (the one in progress may have begun).
    EXPECT_GE(byCommand["55"], static_cast<int>(done));
    EXPECT_LE(byCommand["55"], static_cast<int>(done) + 1);
    if (c.plan.designed) {
      EXPECT_GE(byCommand["91"], static_cast<int>(done));
      EXPECT_GE(byCommand["9E"], static_cast<int>(done) * kUserTextLength);
    } else {
      // The ratio and the user text of the first cycle only, after the identification.
      EXPECT_EQ(byCommand["91"], c.ratioFailsOnce ? 2 : 1);
      EXPECT_EQ(byCommand["9E"], 1 + kUserTextLength);
    }
  }
}

// SIGHUP's work: a valid file replaces the lines, the line whose port and rate stay keeps its open
// port, its counters and its instruments; an invalid file, or lines the service cannot take,
// change nothing and are told with their reasons.
TEST(LineReload, AValidFileReplacesTheLinesAndAnInvalidOneChangesNothing) {
  sim::SimulatedLine first, second;
  sim::Instrument voltmeter = Known('U', 1, 230.5);
  voltmeter.baudIndex = kFastIndex;
  first.AddInstrument(voltmeter);
  sim::Instrument meter = Known('F', 5, 50.25);
  meter.baudIndex = kFastIndex;
  second.AddInstrument(meter);
  auto log = std::make_shared<k5861::test::InstantLineLog>();
  EngineOptions options;
  options.openPort = [&](const std::string& name, int baud, const SerialTimeouts&,
                         SerialError* error) -> std::unique_ptr<SerialPort> {
    if (name == "first") return std::make_unique<k5861::test::InstantPort>(first, baud, log);
    if (name == "second") return std::make_unique<k5861::test::InstantPort>(second, baud, log);
    if (error) *error = SerialError{SerialErrorKind::NotFound, 0, "no such port", {}, {}};
    return nullptr;
  };
  Events events;
  options.events = events.Sink();
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("k5861-lines-reload-" + std::to_string(::getpid()) + ".toml");
  const auto write = [&path](const std::string& text) { std::ofstream(path) << text; };
  const std::string lineA = "[[line]]\nname = \"a\"\nport = \"first\"\nbaud = 19200\nfast = true\n";
  write(lineA + "addresses = [1]\n");
  std::string error;
  auto config = LoadLinesConfig(path.string(), &error);
  ASSERT_TRUE(config) << error;
  LineEngine engine(config->lines, options);
  engine.Start();
  const auto before = WaitFor(engine, [](const auto& s) { return At(s[0], 1).cycles >= 2; }).at(0);
  ASSERT_GE(At(before, 1).cycles, 2u);

  write(lineA + "addresses = [1, 2]\n" +
        "[[line]]\nname = \"b\"\nport = \"second\"\nbaud = 19200\nfast = true\n" +
        "addresses = [5]\n");
  const ReloadSource source{path.string(), {}, {}};
  EXPECT_TRUE(ReloadLines(engine, source, events.Sink()));
  auto snapshot = WaitFor(engine, [&before](const auto& s) {
    return s.size() == 2 && At(s[1], 5).up && At(s[0], 1).cycles > At(before, 1).cycles;
  });
  ASSERT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(snapshot[0].portOpens, 1u) << "the unchanged line kept its port open";
  EXPECT_GE(snapshot[0].traffic.requests, before.traffic.requests);
  EXPECT_GT(At(snapshot[0], 1).cycles, At(before, 1).cycles) << "and its instrument's count";
  EXPECT_EQ(snapshot[0].instruments.size(), 2u);
  EXPECT_EQ(Find(At(snapshot[1], 5), "F")->value, 50.25);
  EXPECT_EQ(events.Count(LineEventKind::ConfigReloaded), 1);
  EXPECT_EQ(events.Count(LineEventKind::PortOpened), 2);  // "first" once, "second" once

  // A line table with its own listen: refused with the file's reason, the lines as they were.
  write(lineA + "addresses = [1]\nlisten = \"127.0.0.1:99999\"\n");
  EXPECT_FALSE(ReloadLines(engine, source, events.Sink()));
  // Lines the service cannot take (the Modbus gateway's unit ids), the same.
  write(lineA + "addresses = [1]\n");
  EXPECT_FALSE(ReloadLines(
      engine, {path.string(), {}, [](const std::vector<LineConfig>&) { return "clash"; }},
      events.Sink()));
  snapshot = engine.Snapshot();
  engine.Stop();
  EXPECT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(snapshot[0].instruments.size(), 2u);
  ASSERT_EQ(events.Count(LineEventKind::ConfigRejected), 2);
  {
    std::lock_guard lock(events.mutex);
    std::vector<std::string> reasons;
    for (const LineEvent& event : events.events)
      if (event.kind == LineEventKind::ConfigRejected) reasons.push_back(event.reason);
    EXPECT_NE(reasons[0].find(path.string() + ":7: line[1].listen: "), std::string::npos)
        << reasons[0];
    EXPECT_EQ(reasons[1], "clash");
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace k5861::lines
