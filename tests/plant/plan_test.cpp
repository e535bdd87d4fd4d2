// The plan that makes a line hold a line file, against the simulator's line: only what differs is
// written, every refusal comes before any write, moves are ordered so that none collides, and an
// application stopped half way (a lost port, Ctrl+C, a silent instrument) is finished by the next.
#include "plant/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instant_port.h"
#include "link/baud.h"
#include "link/commands.h"
#include "sim/instrument.h"
#include "support/sim_line.h"

namespace k5861::plant {
namespace {

constexpr int kRate = 19200;
constexpr int kFastIndex = 8;

sim::Instrument At(char kind, std::uint8_t address, int baud = kRate, std::uint8_t version = 1) {
  sim::Instrument instrument = sim::Instrument::Make(kind, address, version);
  instrument.baudIndex = BaudIndexOf(baud);
  return instrument;
}

// The line of a file's text (one [[line]] at 19200 baud and the instrument tables given).
lines::LineConfig FileLine(const std::string& tables) {
  const std::string text = "[[line]]\nport = \"instant\"\nbaud = 19200\n" + tables;
  std::string error;
  auto config = lines::ParseLinesConfig(text, "plan.toml", &error);
  EXPECT_TRUE(config) << error;
  return config ? config->lines.at(0) : lines::LineConfig{};
}

const sim::Instrument* Find(const std::vector<sim::Instrument>& instruments, char kind) {
  for (const auto& instrument : instruments)
    if (instrument.kind == kind) return &instrument;
  return nullptr;
}

// Writes are commands 0x80..0x8E; the rest are reads.
int Writes(const sim::SimulatedLine& line) {
  int writes = 0;
  for (const std::string& request : k5861::test::RequestTexts(line)) {
    const int command = std::stoi(request.substr(3, 2), nullptr, 16);
    writes += command >= 0x80 && command <= 0x8E;
  }
  return writes;
}

class PlanTest : public ::testing::Test {
 protected:
  Plan Make(const std::string& tables, PlanOptions options = {}) {
    return MakePlan(FileLine(tables), port, options);
  }
  sim::SimulatedLine line;
  test::InstantLinePort port{line};
};

TEST_F(PlanTest, OnlyWhatDiffersIsWrittenAndEachIsReadBack) {
  line.AddInstrument(At('U', 3));  // Kn 60, Umin 180, Umax 250, "Цех 3, ввод 1"
  const Plan plan = Make(
      "[[line.instrument]]\naddress = 3\nkind = \"U\"\nKn = 60\nUmin = 170\nUmax = 260\n"
      "text = \"Щит 7\"\n");
  ASSERT_TRUE(plan.refusals.empty()) << plan.refusals.front();
  ASSERT_EQ(plan.instruments.size(), 1u);
  const InstrumentPlan& u = plan.instruments[0];
  ASSERT_EQ(u.settings.size(), 2u);            // Kn is held already
  EXPECT_EQ(u.settings[0].slot.name, "Umax");  // the settings write's order
  EXPECT_EQ(u.settings[1].slot.name, "Umin");
  EXPECT_EQ(u.text, "Щит 7");
  EXPECT_FALSE(u.moveRate || u.moveAddress);
  EXPECT_EQ(Writes(line), 0) << "the plan writes nothing";

  line.ClearTraffic();
  const ApplyReport report = ApplyPlan(plan, port);
  EXPECT_EQ(report.stop, StopReason::None);
  EXPECT_TRUE(report.allHeld);
  const auto wire = k5861::test::RequestTexts(line);
  // Upper setpoint (260 = 16640 * 2^-6) and its read, the lower one and its read, then the 32
  // characters and their reads.
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(wire[0], "03 83 00 41 FA");
  EXPECT_EQ(wire[1], "03 93 00 41 FA");
  EXPECT_EQ(wire[2].substr(0, 5), "03 82");
  EXPECT_EQ(wire[3].substr(0, 5), "03 92");
  EXPECT_EQ(wire.size(), 4u + 32 + 32);
  EXPECT_EQ(port.writePauses, 2 + 32);
  const sim::Instrument& after = line.Instruments()[0];
  EXPECT_EQ(after.params[0], 60.0);
  EXPECT_EQ(after.params[1], 170.0);
  EXPECT_EQ(after.params[2], 260.0);
  EXPECT_EQ(after.UserTextUtf8(), "Щит 7" + std::string(27, ' '));

  // The report in the kind's poll order.
  std::vector<std::pair<std::string, Outcome>> outcomes;
  for (const ReportRow& row : report.rows) outcomes.emplace_back(row.field, row.outcome);
  EXPECT_EQ(outcomes,
            (std::vector<std::pair<std::string, Outcome>>{{"text", Outcome::Written},
                                                          {"Kn", Outcome::Unchanged},
                                                          {"Umin", Outcome::Written},
                                                          {"Umax", Outcome::Written},
                                                          {"baud", Outcome::Unchanged},
                                                          {"address", Outcome::Unchanged}}));

  // Applied again: nothing differs, nothing is written.
  line.ClearTraffic();
  const Plan again = Make(
      "[[line.instrument]]\naddress = 3\nkind = \"U\"\nKn = 60\nUmin = 170\nUmax = 260\n"
      "text = \"Щит 7\"\n");
  ASSERT_TRUE(again.refusals.empty());
  EXPECT_FALSE(again.instruments.at(0).Changes());
  EXPECT_TRUE(ApplyPlan(again, port).allHeld);
  EXPECT_EQ(Writes(line), 0);
}

TEST_F(PlanTest, AMoveWritesTheRateThenTheAddressAndIsFoundWhereverItStopped) {
  line.AddInstrument(At('P', 5));
  const std::string tables = "[[line.instrument]]\naddress = 6\nfrom = 5\nbaud = 9600\n";
  const Plan plan = Make(tables);
  ASSERT_TRUE(plan.refusals.empty()) << plan.refusals.front();
  const InstrumentPlan& p = plan.instruments.at(0);
  EXPECT_EQ(p.now, (Place{5, kRate}));
  EXPECT_EQ(p.target, (Place{6, 9600}));
  EXPECT_TRUE(p.moveRate && p.moveAddress);
  line.ClearTraffic();
  const ApplyReport report = ApplyPlan(plan, port);
  ASSERT_EQ(report.stop, StopReason::None);
  EXPECT_TRUE(report.allHeld);
  const auto wire = k5861::test::RequestTexts(line);
  // The rate (index 7) at the old address and rate, the identification at the old address and
  // the new rate, the address at the new rate, the identification at the new place.
  ASSERT_EQ(wire.size(), 4u);
  EXPECT_EQ(wire[0].substr(0, 8), "05 8D 07");
  EXPECT_EQ(wire[1].substr(0, 5), "05 9E");
  EXPECT_EQ(wire[2].substr(0, 8), "05 80 06");
  EXPECT_EQ(wire[3].substr(0, 5), "06 9E");
  const auto requests = line.Requests();
  EXPECT_EQ(requests[0].baud, kRate);
  EXPECT_EQ(requests[2].baud, 9600);
  EXPECT_EQ(line.Instruments()[0].address, 6);
  EXPECT_EQ(line.Instruments()[0].baudIndex, BaudIndexOf(9600));

  // Half way (the rate moved, the address not yet): the plan finds it there and moves the
  // address only.
  line.WithInstruments(
      [](std::vector<sim::Instrument>& instruments) { instruments[0].address = 5; });
  const Plan rest = Make(tables);
  ASSERT_TRUE(rest.refusals.empty()) << rest.refusals.front();
  EXPECT_EQ(rest.instruments.at(0).now, (Place{5, 9600}));
  EXPECT_FALSE(rest.instruments[0].moveRate);
  EXPECT_TRUE(rest.instruments[0].moveAddress);
}

TEST_F(PlanTest, RefusalsComeBeforeAnyWrite) {
  struct Case {
    std::vector<sim::Instrument> instruments;
    std::string tables;
    std::string reason;   // a part of the one refusal
    bool forced = false;  // --force takes it
  };
  const sim::Instrument u3 = At('U', 3);
  const Case cases[] = {
      {{u3},
       "[[line.instrument]]\naddress = 3\nkind = \"I\"\n",
       "the file says kind I, the instrument at address 3 at 19200 baud is of kind U"},
      {{At('I', 3, kRate, 2)},
       "[[line.instrument]]\naddress = 3\nfirmware = 1\n",
       "address 3: the file says firmware 1, the instrument has 2",
       true},
      {{u3}, "[[line.instrument]]\naddress = 3\nKt = 5\n", "address 3: kind U keeps no Kt"},
      // Against what the instrument holds: Umax 250.
      {{u3},
       "[[line.instrument]]\naddress = 3\nUmin = 300\n",
       "address 3: Umin 300 would be above Umax 250",
       true},
      {{u3},
       "[[line.instrument]]\naddress = 3\nKn = 0\n",
       "address 3: Kn 0: a transformer ratio is above 0",
       true},
      {{u3},
       "[[line.instrument]]\naddress = 250\nfrom = 3\n",
       "address 250: address 250 is where every instrument takes the cut record",
       true},
      {{At('U', 3, kRate, 0)},
       "[[line.instrument]]\naddress = 3\nbaud = 9600\n",
       "address 3: version 0 of kind U keeps its rate"},
      {{u3},
       "[[line.instrument]]\naddress = 4\n",
       "address 4: no instrument answers (address 4 at 19200 baud)"},
      // Onto a place where an instrument outside the file answers.
      {{u3, At('F', 7)},
       "[[line.instrument]]\naddress = 7\nfrom = 3\n",
       "address 7: address 7 at 19200 baud answers already (kind F)",
       true},
      {{u3, At('F', 3, 9600)},
       "[[line.instrument]]\naddress = 3\nbaud = 9600\n",
       "address 3: address 3 at 9600 baud answers already (kind F)",
       true},
      // A chain whose last link is missing.
      {{u3, At('F', 7)},
       "[[line.instrument]]\naddress = 7\nfrom = 3\n[[line.instrument]]\naddress = 8\nfrom = 7\n"
       "[[line.instrument]]\naddress = 9\nfrom = 8\n",
       "address 9: no instrument answers (address 8 at 19200 baud, address 9 at 19200 baud)"},
      // Two entries that can only mean one instrument.
      {{u3},
       "[[line.instrument]]\naddress = 3\n[[line.instrument]]\naddress = 5\nfrom = 3\n",
       "address 5: the instrument at address 3 at 19200 baud is claimed by another entry too"},
      // Two that swap places (their kinds tell which is which).
      {{u3, At('F', 4)},
       "[[line.instrument]]\naddress = 3\nfrom = 4\nkind = \"F\"\n[[line.instrument]]\n"
       "address = 4\nfrom = 3\nkind = \"U\"\n",
       "the moves of addresses 3, 4 wait for each other"},
  };
  for (const Case& c : cases) {
    line = sim::SimulatedLine();
    for (const auto& instrument : c.instruments) line.AddInstrument(instrument);
    test::InstantLinePort own(line);
    const Plan plan = MakePlan(FileLine(c.tables), own, {});
    bool named = false;
    for (const std::string& refusal : plan.refusals)
      named = named || refusal.find(c.reason) != std::string::npos;
    EXPECT_TRUE(named) << c.tables << "\n-> "
                       << (plan.refusals.empty() ? std::string("no refusal") : plan.refusals[0]);
    EXPECT_EQ(Writes(line), 0) << c.tables;
    if (c.forced) {
      PlanOptions forced;
      forced.force = true;
      const Plan taken = MakePlan(FileLine(c.tables), own, forced);
      EXPECT_TRUE(taken.refusals.empty()) << c.tables << "\n-> " << taken.refusals.front();
    }
  }
}

TEST_F(PlanTest, AChainOfMovesIsOrderedSoThatNoneCollides) {
  // 2 moves to 3 where 3 answers now; 3 moves to 4 (free): 3 goes first.
  line.AddInstrument(At('U', 2));
  line.AddInstrument(At('F', 3));
  const Plan plan = Make(
      "[[line.instrument]]\naddress = 3\nfrom = 2\n[[line.instrument]]\naddress = 4\nfrom = 3\n");
  ASSERT_TRUE(plan.refusals.empty()) << plan.refusals.front();
  ASSERT_EQ(plan.instruments.size(), 2u);
  EXPECT_EQ(plan.instruments[0].entry.address, 4);
  EXPECT_EQ(plan.instruments[1].entry.address, 3);
  const ApplyReport report = ApplyPlan(plan, port);
  EXPECT_TRUE(report.allHeld);
  const auto instruments = line.Instruments();
  EXPECT_EQ(Find(instruments, 'U')->address, 3);
  EXPECT_EQ(Find(instruments, 'F')->address, 4);
}

TEST_F(PlanTest, OnlyTheChosenEntriesAreApplied) {
  line.AddInstrument(At('U', 1));
  line.AddInstrument(At('I', 2));
  PlanOptions options;
  options.only = {2};
  const Plan plan = Make(
      "[[line.instrument]]\naddress = 1\nUmax = 300\n[[line.instrument]]\n"
      "address = 2\nImax = 7\n",
      options);
  ASSERT_TRUE(plan.refusals.empty()) << plan.refusals.front();
  ASSERT_EQ(plan.instruments.size(), 1u);
  EXPECT_TRUE(ApplyPlan(plan, port).allHeld);
  EXPECT_EQ(Find(line.Instruments(), 'U')->params[2], 250.0);
  EXPECT_EQ(Find(line.Instruments(), 'I')->params[2], 7.0);
}

// Three voltmeters, each to get a new upper setpoint and a new text.
const std::string kThree =
    "[[line.instrument]]\naddress = 1\nUmax = 301\ntext = \"one\"\n"
    "[[line.instrument]]\naddress = 2\nUmax = 302\ntext = \"two\"\n"
    "[[line.instrument]]\naddress = 3\nUmax = 303\ntext = \"three\"\n";

TEST_F(PlanTest, AStopHalfWayIsReportedAndTheNextApplicationFinishesIt) {
  struct Case {
    std::string what;
    sim::FaultRule fault;  // on the second voltmeter
    bool interrupt;        // a stop asked for after the second one's setpoint write
    StopReason stop;
  };
  const Case cases[] = {
      {"a lost port",
       {sim::Fault::Vanish, 2, kCmdReadParam3, 0, 1, 4},
       false,
       StopReason::PortLost},
      {"a silent instrument",
       {sim::Fault::Silent, 2, kCmdReadParam3, 0, 1},
       false,
       StopReason::Silent},
      {"Ctrl+C", {sim::Fault::Silent, 200, -1, 0, 0}, true, StopReason::Interrupted},
  };
  for (const Case& c : cases) {
    line = sim::SimulatedLine();
    for (std::uint8_t address : {1, 2, 3}) line.AddInstrument(At('U', address));
    test::InstantLinePort own(line);
    const Plan plan = MakePlan(FileLine(kThree), own, {});
    ASSERT_TRUE(plan.refusals.empty()) << c.what;
    line.AddFault(c.fault);
    struct StopOnSecond : service::OperationControl {
      const sim::SimulatedLine* line;
      bool armed;
      bool StopRequested() override {
        if (!armed) return false;
        for (const auto& request : k5861::test::RequestTexts(*line))
          if (request.substr(0, 5) == "02 83") return true;
        return false;
      }
    } control;
    control.line = &line;
    control.armed = c.interrupt;
    const ApplyReport report = ApplyPlan(plan, own, control);
    EXPECT_EQ(report.stop, c.stop) << c.what;
    EXPECT_FALSE(report.allHeld) << c.what;
    std::vector<std::string> outcomes;
    for (const ReportRow& row : report.rows)
      if (row.field == "Umax" || row.field == "text")
        outcomes.push_back(std::to_string(row.address) + " " + row.field + " " +
                           std::to_string(static_cast<int>(row.outcome)));
    // The first instrument whole; the second's setpoint written but not confirmed; the rest not
    // reached.
    const std::string second = "2 Umax " + std::to_string(static_cast<int>(Outcome::Failed));
    EXPECT_EQ(outcomes, (std::vector<std::string>{
                            "1 text " + std::to_string(static_cast<int>(Outcome::Written)),
                            "1 Umax " + std::to_string(static_cast<int>(Outcome::Written)),
                            "2 text " + std::to_string(static_cast<int>(Outcome::NotDone)), second,
                            "3 text " + std::to_string(static_cast<int>(Outcome::NotDone)),
                            "3 Umax " + std::to_string(static_cast<int>(Outcome::NotDone))}))
        << c.what;
    EXPECT_EQ(line.Instruments()[2].params[2], 250.0) << c.what << ": the third is untouched";

    // The port back, the fault gone: applied again, the rest is written and nothing twice.
    line.ClearFaults();
    line.ClearTraffic();
    test::InstantLinePort again(line);
    const Plan rest = MakePlan(FileLine(kThree), again, {});
    ASSERT_TRUE(rest.refusals.empty()) << c.what;
    EXPECT_FALSE(rest.instruments[0].Changes()) << c.what;
    EXPECT_TRUE(rest.instruments[1].settings.empty()) << c.what << ": 302 was written";
    EXPECT_TRUE(rest.instruments[1].text) << c.what;
    EXPECT_TRUE(ApplyPlan(rest, again).allHeld) << c.what;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(line.Instruments()[i].params[2], 301.0 + static_cast<double>(i)) << c.what;
    EXPECT_EQ(line.Instruments()[2].UserTextUtf8(), "three" + std::string(27, ' ')) << c.what;
  }
}

TEST_F(PlanTest, TheFloorCountsThePausesAndTheReadBacksLineTime) {
  line.AddInstrument(At('U', 3));
  const Plan plan = Make(
      "[[line.instrument]]\naddress = 4\nfrom = 3\nbaud = 9600\nKn = 61\nUmin = 170\nUmax = 260\n"
      "text = \"" +
      std::string(32, 'x') + "\"\n");
  ASSERT_TRUE(plan.refusals.empty()) << plan.refusals.front();
  // 37 writes of 200 ms, the writes' 8 characters and the 35 read-backs' 18 at 19200 baud, and
  // the two moves' identifications' 18 at 9600.
  const double expected =
      37 * 200.0 + 37 * 80 * 1000.0 / kRate + 35 * 180 * 1000.0 / kRate + 2 * 180 * 1000.0 / 9600;
  EXPECT_NEAR(ApplyFloorMs(plan), expected, 1e-9);
}

}  // namespace
}  // namespace k5861::plant
