// The service subcommands (write, text, cuts, adc, calibrate) against the line simulator's
// instruments on the line that takes no time (the pauses after the writes noted): the requests on
// the wire, the rate each travels at, what the instrument ends up holding, the read-back, and the
// refusals that send nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_fixture.h"
#include "link/baud.h"
#include "link/cp866.h"
#include "link/kinds.h"
#include "sim/instrument.h"

namespace k5861::cli::test {
namespace {

constexpr int kFast = 8;  // 19200 baud

sim::Instrument At19200(char kind, std::uint8_t address = 0, std::uint8_t version = 1) {
  sim::Instrument instrument = sim::Instrument::Make(kind, address, version);
  instrument.baudIndex = kFast;
  instrument.drift = false;
  return instrument;
}

std::vector<std::string> Args(std::vector<std::string> args, std::uint8_t address = 0) {
  args.insert(args.end(),
              {"--baud", "19200", "--address", std::to_string(address), "--format", "csv"});
  return args;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServiceCommandsTest : public CliTest {
 protected:
  // Runs `args` against a line of its own holding `instrument` (and `fault`, if any): the result
  // and the requests the line saw.
  std::pair<CliResult, std::vector<std::string>> RunAlone(
      const sim::Instrument& instrument, const std::vector<std::string>& args,
      std::optional<sim::FaultRule> fault = std::nullopt) {
    instant = sim::SimulatedLine();
    instant.AddInstrument(instrument);
    if (fault) instant.AddFault(*fault);
    CliResult result = RunInstant(Args(args, instrument.address));
    return {result, InstantWire()};
  }
};

TEST_F(ServiceCommandsTest, WriteSendsTheDialogsSequenceAndReadsEachValueBack) {
  instant.AddInstrument(At19200('U', 1));
  const CliResult r = RunInstant(Args({"write", "--max", "260", "--min", "170", "--kn", "75"}, 1));
  ASSERT_EQ(r.code, 0) << r.err;
  // Identification, the three writes (260 = 16640 * 2^-6, 170 = 21760 * 2^-7, 75 = 19200 * 2^-8),
  // then the reads of the same three, d0..d2 as the last write left them.
  EXPECT_EQ(writePauses, 3);
  EXPECT_EQ(InstantWire(),
            (std::vector<std::string>{"01 9E 00 00 00", "01 83 00 41 FA", "01 82 00 55 F9",
                                      "01 81 00 4B F8", "01 93 00 4B F8", "01 92 00 4B F8",
                                      "01 91 00 4B F8"}));
  EXPECT_EQ(r.out, "field,written,read,same\nmax,260,260,yes\nmin,170,170,yes\nkn,75,75,yes\n");
  const auto params = instant.Instruments()[0].params;
  EXPECT_EQ(params[0], 75.0);
  EXPECT_EQ(params[1], 170.0);
  EXPECT_EQ(params[2], 260.0);
}

TEST_F(ServiceCommandsTest, WriteAddressAndRateThenReadBackAtTheNewPlace) {
  instant.AddInstrument(At19200('P', 1));
  const CliResult r =
      RunInstant(Args({"write", "--new-address", "9", "--new-baud", "9600", "--kt", "8"}, 1));
  ASSERT_EQ(r.code, 0) << r.err;
  // Nobody answers at the new address, at the old rate and at the new one; then the address at
  // the old address, the rate at the new address and the old rate, then the current ratio (0x82
  // on a wattmeter; 8 = 16384 * 2^-11) and the read-back, at the new address and rate.
  EXPECT_EQ(InstantWire(),
            (std::vector<std::string>{"01 9E 00 00 00", "09 9E 00 00 00", "09 9E 00 00 00",
                                      "01 80 09 00 00", "09 8D 07 00 00", "09 82 00 40 F5",
                                      "09 9E 00 40 F5", "09 92 00 40 F5"}));
  const auto requests = instant.Requests();
  ASSERT_EQ(requests.size(), 8u);
  const int bauds[] = {19200, 19200, 9600, 19200, 19200, 9600, 9600, 9600};
  for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].baud, bauds[i]) << i;
  EXPECT_EQ(r.out, "field,written,read,same\naddress,9,9,yes\nbaud,9600,9600,yes\nkt,8,8,yes\n");
}

// A hand-over the instrument did not take: it is looked for at its old and new address at the old
// and new rate, read back where it answers, and the report says where that is.
TEST_F(ServiceCommandsTest, AMoveThatWasLostIsFoundWhereTheInstrumentStayed) {
  struct Case {
    const char* what;
    std::vector<int> lost;  // the commands the instrument does not take
    int code;
    std::string out;
    std::string says;
    int address, baud;  // where it answers afterwards
    double kt;          // what it holds: a write sent to where it is not is lost too
  };
  const Case cases[] = {
      {"the rate lost",
       {0x8D},
       3,
       "field,written,read,same\naddress,5,5,yes\nbaud,9600,19200,no\nkt,8,5,no\n",
       "read back differs: baud, kt; the instrument answers at address 5 at 19200 baud",
       5,
       19200,
       5},
      {"the address lost",
       {0x80},
       3,
       "field,written,read,same\naddress,5,1,no\nbaud,9600,19200,no\nkt,8,5,no\n",
       "read back differs: address, baud, kt; the instrument answers at address 1 at 19200 baud",
       1,
       19200,
       5},
      {"both taken",
       {},
       0,
       "field,written,read,same\naddress,5,5,yes\nbaud,9600,9600,yes\nkt,8,8,yes\n",
       "",
       5,
       9600,
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    instant = sim::SimulatedLine();
    instant.AddInstrument(At19200('P', 1));
    for (const int command : c.lost) {
      sim::FaultRule rule;
      rule.fault = sim::Fault::IgnoreRequest;
      rule.command = command;
      instant.AddFault(rule);
    }
    const CliResult r =
        RunInstant(Args({"write", "--new-address", "5", "--new-baud", "9600", "--kt", "8"}, 1));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    const sim::Instrument held = instant.Instruments()[0];
    EXPECT_EQ(held.address, c.address);
    EXPECT_EQ(kBaudRates[static_cast<std::size_t>(held.baudIndex)], c.baud);
    EXPECT_EQ(held.params[1], c.kt);
  }

  // Gone from all four places: nothing to read back, exit 1.
  instant = sim::SimulatedLine();
  instant.AddInstrument(At19200('P', 1));
  sim::FaultRule silent;
  silent.fault = sim::Fault::Silent;
  silent.command = 0x9E;
  silent.skip = 1;  // the identification (the looks before the move find nobody)
  silent.count = -1;
  instant.AddFault(silent);
  const CliResult gone =
      RunInstant(Args({"write", "--new-address", "5", "--new-baud", "9600", "--kt", "8"}, 1));
  EXPECT_EQ(gone.code, 1) << gone.err;
  EXPECT_EQ(gone.out, "field,written,read,same\naddress,5,,no\nbaud,9600,,no\n");
  EXPECT_NE(gone.err.find("no answer when reading back: address, baud"), std::string::npos)
      << gone.err;
}

// "address command d0 d1 d2" of one request.
std::string Request(int address, int command, int d0, int d1, int d2) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", address, command, d0, d1, d2);
  return text;
}

TEST_F(ServiceCommandsTest, EachSubcommandsRequestsOnTheWire) {
  const std::string identify = Request(0, 0x9E, 0, 0, 0);
  const std::string text = "Щит 7 ввод Б";
  const std::string oem = Utf8ToCp866(text + std::string(32, ' '));
  std::vector<std::string> textRead, textWrite{identify};
  for (int i = 0; i < 32; ++i) {
    textRead.push_back(Request(0, 0x9E, i, 0, 0));
    textWrite.push_back(Request(0, 0x8E, i, static_cast<std::uint8_t>(oem[i]), 0));
  }
  for (int i = 0; i < 32; ++i) textWrite.push_back(Request(0, 0x9E, i, ' ', 0));  // read back
  std::vector<std::string> cutsRead{identify};
  for (int command : {0x69, 0x75, 0x70, 0x71})
    for (int phase : {'a', 'b', 'c', '_'})
      if (phase != '_' || command == 0x70 || command == 0x71)
        cutsRead.push_back(Request(0, command, phase, 0, 0));
  std::vector<std::string> adc{identify};
  for (int i = 0; i < 4; ++i) adc.push_back(Request(0, 0xE1, 3, 0, 0));

  struct Case {
    const char* name;
    char kind;
    int pauses;  // one after each request that changes the instrument
    std::vector<std::string> args;
    std::vector<std::string> wire;
    std::string outStart;  // what stdout starts with
  };
  const Case cases[] = {
      {"text read",
       'Q',
       0,
       {"text", "read"},
       textRead,
       "text\n\"Цех 3, ввод 1\"\n"},  // without its padding
      {"text write", 'Q', 32, {"text", "write", text}, textWrite, "text\n"},
      {"cuts read",
       'P',
       0,
       {"cuts", "read"},
       cutsRead,
       "cut,Ia,Ib,Ic,Ua,Ub,Uc,Pa,Pb,Pc,P,Qa,Qb,Qc,Q,failed\n1,1.469970703125,"},
      {"cuts record",
       'U',
       1,
       {"cuts", "record", "7"},
       {identify, Request(0xFA, 0x77, 7, 0, 0)},
       ""},
      {"adc", 'P', 0, {"adc", "--channel", "3", "--count", "4"}, adc, "index,value\n0,0\n1,1176\n"},
      // 5 = 20480 * 2^-12, 220 = 28160 * 2^-7.
      {"calibrate",
       'P',
       2,
       {"calibrate", "--yes", "--value", "5", "--voltage", "220", "--ia", "--uc"},
       {identify, Request(0, 0xA4, 0x00, 0x50, 0xF4), Request(0, 0xC1, 0x00, 0x6E, 0xF9)},
       "command,value\n0xA4,5\n0xC1,220\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int pausesBefore = writePauses;
    const auto [r, wire] = RunAlone(At19200(c.kind), c.args);
    EXPECT_EQ(writePauses - pausesBefore, c.pauses);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(wire, c.wire);
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
  }
}

// The record goes to address 250, where every instrument takes it and none answers: without
// --address nothing is asked first; an instrument --address names is identified first.
TEST_F(ServiceCommandsTest, CutRecordNeedsNoInstrumentAtTheAddress) {
  struct Case {
    std::vector<std::string> address;  // the option and its value, if given
    int code;
    std::vector<std::string> wire;
  };
  const std::string record = Request(0xFA, 0x77, 9, 0, 0);
  const Case cases[] = {
      {{}, 0, {record}},
      {{"--address", "3"}, 0, {Request(3, 0x9E, 0, 0, 0), record}},
      {{"--address", "0"}, 1, {Request(0, 0x9E, 0, 0, 0)}},  // silent: nothing recorded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.empty() ? "no --address" : c.address[1]);
    instant = sim::SimulatedLine();
    instant.AddInstrument(At19200('U', 3));
    std::vector<std::string> args{"cuts", "record", "9", "--baud", "19200"};
    args.insert(args.end(), c.address.begin(), c.address.end());
    const CliResult r = RunInstant(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(InstantWire(), c.wire);
    EXPECT_EQ(instant.Instruments()[0].cutNumber, c.code == 0 ? 9 : 1);  // 1 as made
  }
}

TEST_F(ServiceCommandsTest, AdcSamplesGoToAFileOneALineAsTheCaptureDialogWritesThem) {
  instant.AddInstrument(At19200('U', 0));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k5861_cli_adc";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "samples.txt").string();
  const std::vector<std::int16_t> samples = instant.Instruments()[0].adcSamples.at(1);
  const CliResult r =
      RunInstant({"adc", "--channel", "1", "--count", "3", "--out", path, "--baud", "19200"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(path), std::to_string(samples[0]) + "\r\n" + std::to_string(samples[1]) +
                                "\r\n" + std::to_string(samples[2]) + "\r\n");
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("3 samples written to " + path), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);

  // A file that cannot be written is refused before anything is sent.
#ifdef _WIN32
  const std::string unwritable = (dir / "gone" / "samples.txt").string();  // its folder is gone
#else
  const std::string unwritable = "/dev/full";  // a device is no place for samples
#endif
  instant.ClearTraffic();
  const CliResult full =
      RunInstant({"adc", "--channel", "1", "--count", "3", "--out", unwritable, "--baud", "19200"});
  EXPECT_EQ(full.code, 6);
  EXPECT_NE(full.err.find(unwritable + ": "), std::string::npos) << full.err;
  EXPECT_TRUE(instant.Requests().empty());
}

TEST_F(ServiceCommandsTest, WriteThatTheInstrumentIgnoredEndsWithExitThreeNamingTheField) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int ignoredCommand;
    std::string named;
  };
  const Case cases[] = {
      {"lower setpoint", {"write", "--max", "260", "--min", "170"}, 0x82, "min"},
      // The instrument stayed at address 1, so the value sent to address 7 was lost as well.
      {"new address",
       {"write", "--new-address", "7", "--max", "260"},
       0x80,
       "address, max; the instrument answers at address 1 at 19200 baud"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [r, wire] =
        RunAlone(At19200('U', 1), c.args,
                 sim::FaultRule{.fault = sim::Fault::IgnoreRequest, .command = c.ignoredCommand});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("read back differs: " + c.named + "\n"), std::string::npos) << r.err;
  }
}

TEST_F(ServiceCommandsTest, BadValuesAreRefusedWithExitTwoAndNothingOnTheWire) {
  StartLine({At19200('P', 0)});
  const std::string tooLong(33, 'x');
  const std::vector<std::string> cases[] = {
      {"write"},
      {"write", "--max", "1e300"},
      {"write", "--kt", "nan"},
      {"write", "--new-baud", "1234"},
      {"write", "--new-address", "256"},
      {"text", "write", "цена 5 €"},
      {"text", "write", tooLong},
      {"cuts", "record", "256"},
      {"adc", "--channel", "8", "--count", "3"},
      {"calibrate", "--value", "5", "--ia"},
      {"calibrate", "--value", "5", "--ia", "--yes", "--address", "2"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const CliResult r = RunOnLine(Args(args));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(line.Requests().empty());
  }
}

TEST_F(ServiceCommandsTest, WhatTheKindLacksIsRefusedAfterTheIdentificationAlone) {
  struct Case {
    std::vector<std::string> args;
    char kind;
    std::uint8_t version;
    bool writes;  // a write says that nothing was written; a capture does not
  };
  const Case cases[] = {
      {{"write", "--kt", "5"}, 'U', 1, true},           // a voltmeter has no current ratio
      {{"write", "--new-baud", "9600"}, 'I', 0, true},  // version 0 keeps its rate
      {{"adc", "--channel", "1", "--count", "3"}, 'F', 1, false},  // a frequency meter: none
      {{"adc", "--channel", "2", "--count", "3"}, 'U', 1, false},  // input 1 only
      {{"calibrate", "--yes", "--ia", "--value", "5"}, 'I', 1, true},
      {{"calibrate", "--yes", "--value", "5"}, 'I', 0, true},  // --upper, --lower or --activate
      {{"calibrate", "--yes", "--upper"}, 'U', 0, true},       // the upper mark needs --value
      {{"calibrate", "--yes", "--ia", "--ua", "--value", "5"}, 'P', 1, true},  // Ua: --voltage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + ": " + c.args[1]);
    const auto [r, wire] = RunAlone(At19200(c.kind, 0, c.version), c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err.find("nothing written") != std::string::npos, c.writes) << r.err;
    EXPECT_EQ(wire, std::vector<std::string>{"00 9E 00 00 00"});
  }
}

}  // namespace
}  // namespace k5861::cli::test
