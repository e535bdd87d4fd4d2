// k5861-cli poll against the line simulator: every kind's readings as numbers, the same requests
// paced or fast, and failed items named. What is printed and sent is checked with --fast on the
// line that takes no time; the pacing on the paced line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_fixture.h"
#include "link/baud.h"
#include "link/commands.h"
#include "polling/poll_steps.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

constexpr int kFastIndex = 8;  // 19200 baud
// 32 characters, with a comma and quotes for the CSV quoting.
const std::string kUserText = "Щит 3, ввод А: линия \"Север-2\"!!";

// Measurements set to exact binary fractions, so the expected text is plain: the i-th reading of
// the poll order is (i + 1) * 1.5.
sim::Instrument WithKnownValues(char kind) {
  auto instrument = sim::Instrument::Make(kind, 2, 1);
  instrument.readings.clear();
  if (kind == 'P' || kind == 'Q') {
    int i = 0;
    for (const char quantity : {'I', 'U', 'P', 'Q'})
      for (const char phase : {'a', 'b', 'c', '_'}) {
        if (phase == '_' && (quantity == 'I' || quantity == 'U')) continue;
        instrument.readings[{quantity, phase}] = ++i * 1.5;
      }
  } else {
    instrument.readings[{kind, 0}] = 1.5;
  }
  instrument.params = {40.0, 0.5, 1000.0};
  instrument.status = 0x00AB;
  instrument.SetUserText(kUserText);
  return instrument;
}

// The fields of one CSV line, quotes undone.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields{""};
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct KindCase {
  char kind;
  std::string header;     // the reading columns
  std::string values;     // their cells
  std::size_t exchanges;  // requests of one cycle
};

TEST_F(CliTest, PollWritesEveryReadingOfEachKindAsNumbers) {
  const std::string threePhase = "Ia,Ib,Ic,Ua,Ub,Uc,Pa,Pb,Pc,P,Qa,Qb,Qc,Q";
  const std::string threePhaseValues = "1.5,3,4.5,6,7.5,9,10.5,12,13.5,15,16.5,18,19.5,21";
  const KindCase cases[] = {
      {'I', "I,Kt,Imin,Imax", "1.5,40,0.5,1000", 36},
      {'U', "U,Kn,Umin,Umax", "1.5,40,0.5,1000", 36},
      {'F', "F,Fmin,Fmax", "1.5,0.5,1000", 35},
      {'P', threePhase + ",Kn,Kt,Pmax", threePhaseValues + ",40,0.5,1000", 49},
      {'Q', threePhase + ",Kn,Kt", threePhaseValues + ",40,0.5", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind));
    instant = sim::SimulatedLine();
    instant.AddInstrument(WithKnownValues(c.kind));
    const CliResult result = RunInstant(
        {"poll", "--baud", "2400", "--address", "2", "--count", "1", "--fast", "--format", "csv"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], "time,address,kind," + c.header + ",text,status,failed");
    auto fields = CsvFields(lines[1]);
    const auto expected = CsvFields("2,x," + c.values + ",,0x00AB,");
    ASSERT_EQ(fields.size(), expected.size() + 1) << lines[1];
    EXPECT_EQ(fields[0].size(), std::string("2026-12-17T09:15:11.123Z").size()) << fields[0];
    EXPECT_EQ(fields[0].back(), 'Z');
    fields.erase(fields.begin());
    EXPECT_EQ(fields[1], std::string(1, c.kind));
    EXPECT_EQ(fields[fields.size() - 3], kUserText);
    fields[1] = "x";
    fields[fields.size() - 3] = "";
    EXPECT_EQ(fields, expected);
    // The identification, then one cycle's requests.
    const auto wire = InstantWire();
    ASSERT_EQ(wire.size(), 1 + c.exchanges);
    EXPECT_EQ(wire[0], "02 9E 00 00 00");
  }
}

// Paced as the window or fast, the line sees the same requests in the same order, d0 leftovers
// included; paced, no two requests come closer than the two ticks of an exchange. (The fast poll
// over a real port: the pipe test's.)
TEST_F(CliTest, FastPollSendsTheWindowsRequestsInTheWindowsOrder) {
  ASSERT_TRUE(k5861::test::StartSimLine(line, {WithKnownValues('P')}, kFastIndex));
  instant.AddInstrument(line.Instruments()[0]);
  const std::vector<std::string> poll{"poll", "--baud",  "19200", "--address",
                                      "2",    "--count", "1",     "--quiet"};
  ASSERT_EQ(RunOnLine(poll).code, 0);
  const auto pacedWire = Wire();
  const auto pacedLog = line.Requests();
  auto fast = poll;
  fast.push_back("--fast");
  ASSERT_EQ(RunInstant(fast).code, 0);
  EXPECT_EQ(InstantWire(), pacedWire);
  // The identification, then one designed cycle.
  ASSERT_EQ(pacedWire.size(), 1 + DesignedCycleRequests('P'));
  // The user text reads position by position, its d0 the position: the cycle ends on 31.
  EXPECT_EQ(pacedWire.back(), "02 9E 1F 00 00");

  const auto interval = std::chrono::milliseconds(PollIntervalMs(19200));
  for (std::size_t i = 2; i < pacedLog.size(); ++i)
    EXPECT_GE(pacedLog[i].firstByte - pacedLog[i - 1].firstByte, 2 * interval) << i;
}

TEST_F(CliTest, AFailedItemIsEmptyOrNullAndNamed) {
  instant.AddInstrument(WithKnownValues('U'));
  // The first ratio request goes unanswered; the second cycle is whole again.
  instant.AddFault({.fault = sim::Fault::Silent, .address = 2, .command = kCmdReadParam1});
  const CliResult result = RunInstant(
      {"poll", "--baud", "2400", "--address", "2", "--count", "2", "--fast", "--format", "jsonl"});
  ASSERT_EQ(result.code, 0) << result.err;
  const auto lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  const std::string tail =
      ",\"address\":2,\"kind\":\"U\",\"U\":1.5,\"Kn\":%s,\"Umin\":0.5,"
      "\"Umax\":1000,\"text\":\"Щит 3, ввод А: линия \\\"Север-2\\\"!!\","
      "\"status\":\"0x00AB\",\"failed\":%s}";
  char first[512], second[512];
  std::snprintf(first, sizeof first, tail.c_str(), "null", "[\"Kn\"]");
  std::snprintf(second, sizeof second, tail.c_str(), "40", "[]");
  EXPECT_NE(lines[0].find(first), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(second), std::string::npos) << lines[1];
}

TEST_F(CliTest, PollOfASilentAddressSendsOnlyTheIdentification) {
  instant.AddInstrument(WithKnownValues('U'));
  const CliResult result = RunInstant({"poll", "--baud", "2400", "--address", "3", "--count", "1"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(InstantWire(), std::vector<std::string>{"03 9E 00 00 00"});
}

// poll keeps the designed cycle unless asked: with --settings-every and --text-every it reads
// the voltmeter's ratio, setpoints and text once, then only its voltage; every row stays whole.
TEST_F(CliTest, PollTakesTheMonitoringCycleWhenAsked) {
  instant.AddInstrument(WithKnownValues('U'));
  struct Case {
    std::vector<std::string> options;
    std::size_t requests;  // the identification and 4 cycles
  };
  const Case cases[] = {
      {{}, 1 + 4 * 36},
      {{"--designed-cycle"}, 1 + 4 * 36},
      {{"--settings-every", "3600", "--text-every", "3600"}, 1 + 36 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[0]);
    instant.ClearTraffic();
    std::vector<std::string> args{"poll",    "--baud", "2400",   "--address", "2",
                                  "--count", "4",      "--fast", "--format",  "jsonl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult result = RunInstant(args);
    ASSERT_EQ(result.code, 0) << result.err;
    const auto rows = Lines(result.out);
    ASSERT_EQ(rows.size(), 4u) << result.out;
    // The settings and the text of their last read: the same in every row.
    for (const std::string& row : rows) {
      EXPECT_NE(row.find("\"Kn\":40,\"Umin\":0.5,\"Umax\":1000,\"text\":\"Щит 3"),
                std::string::npos)
          << row;
      EXPECT_NE(row.find("\"failed\":[]"), std::string::npos) << row;
    }
    EXPECT_EQ(InstantWire().size(), c.requests);
  }
  // Either interval and the designed cycle cannot go together.
  const CliResult both = RunInstant({"poll", "--baud", "2400", "--address", "2", "--count", "1",
                                     "--designed-cycle", "--text-every", "60"});
  EXPECT_EQ(both.code, 2) << both.err;
}

}  // namespace
}  // namespace k5861::cli::test
