// What a scripting user relies on: values as the wire carries them, refusals before anything is
// sent (with --force to go past the plausibility ones), one exit code per case in every
// subcommand, plain option refusals, the help, the language, the trace, the poll's interval,
// and output errors that are not swallowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/language.h"
#include "cli_fixture.h"
#include "link/baud.h"
#include "polling/poll_steps.h"
#include "readings/csv.h"
#include "sim/instrument.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

// The rate set here has to agree with the --baud 19200 that Fast adds, since an instrument set to
// another rate does not answer at this one. A test that needs a different rate builds its own
// instrument, as the one with two rates does.
sim::Instrument At19200(char kind, std::uint8_t address = 0) {
  auto instrument = sim::Instrument::Make(kind, address, 1);
  instrument.baudIndex = BaudIndexOf(19200);
  instrument.drift = false;
  return instrument;
}

// The options go on at the end without a look at what args already holds. A test that wants
// another format therefore builds its own list instead of calling this and giving --format a
// second time.
std::vector<std::string> Fast(std::vector<std::string> args) {
  args.insert(args.end(), {"--baud", "19200", "--format", "csv"});
  return args;
}

// getline drops the newline, and a newline at the very end opens no further line: "a\nb\n" gives
// two entries, not three. Tests that compare the number of lines rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 0.1 has no exact form on the wire: 0.1 x 131072 is 13107.2, which is cut to 13107, and 13107 /
// 131072 is about 0.0999985. The tests below want that number shown, not the 0.1 that was typed.
TEST_F(CliTest, ValuesAreWrittenAndPrintedAsTheWireCarriesThem) {
  StartLine({At19200('P', 0)});
  // 0.1 travels as 13107 x 2^-17.
  const std::string wire = NumberText(13107.0 / 131072.0);
  // The same text is expected under written and read, so the written column has to hold the
  // rounded value. Were it the typed 0.1, the row would show two different numbers beside a yes.
  const CliResult write = RunOnLine(Fast({"write", "--max", "0.1"}));
  EXPECT_EQ(write.code, 0) << write.err;
  EXPECT_EQ(write.out, "field,written,read,same\nmax," + wire + "," + wire + ",yes\n");
  line.ClearTraffic();
  const CliResult calibrate = RunOnLine(Fast({"calibrate", "--value", "0.1", "--ia", "--yes"}));
  EXPECT_EQ(calibrate.code, 0) << calibrate.err;
  EXPECT_EQ(calibrate.out, "command,value\n0xA4," + wire + "\n");
  // Calling back() on an empty vector is undefined, so the test stops here if no calibration
  // reached the instrument.
  ASSERT_FALSE(line.Instruments()[0].calibrations.empty());
  // Plain equality of doubles holds here because the divisor is a power of two: 13107 / 131072 is
  // exact in a double, with no rounding of its own.
  EXPECT_EQ(line.Instruments()[0].calibrations.back().value, 13107.0 / 131072.0);
}

// The expected lines carry 260, 4 and true without quotation marks, while the kind and the status
// stay strings. The status is a string because JSON has no hexadecimal numbers.
TEST_F(CliTest, JsonLinesCarryNumbersAsNumbersAndTruthsAsBooleans) {
  instant.AddInstrument(At19200('U', 0));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The order of the cases matters, since they share one instrument. The second moves it from
  // address 0 to address 4, and the third finds it at 4; run alone or earlier, the third would
  // meet silence.
  const Case cases[] = {
      {{"write", "--max", "260"},
       "{\"field\":\"max\",\"written\":260,\"read\":260,\"same\":true}\n"},
      {{"write", "--new-address", "4"},
       "{\"field\":\"address\",\"written\":4,\"read\":4,\"same\":true}\n"},
      {{"identify", "--address", "4"},
       "{\"address\":4,\"baud\":19200,\"kind\":\"U\",\"name\":\"Voltmeter MV5861/TV5861\","
       "\"version\":1,\"status\":\"0x0000\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    // Fast is not used here because it would add --format csv.
    args.insert(args.end(), {"--baud", "19200", "--format", "jsonl"});
    const CliResult r = RunInstant(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// Too small, too large and not a number are three separate refusals. The upper limit is 32767 x
// 2^127, about 5.6e42, so 1e300 is far beyond it, while 1e-50 would turn into a plain 0 on the
// way.
TEST_F(CliTest, ValuesTheWireCannotCarryAreRefusedBeforeAnythingIsSent) {
  StartLine({At19200('P', 0)});
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The messages show the number as the program prints it, not as it was typed: 1e300 comes back
  // as 1e+300. The last case pairs a good --value 5 with a bad --voltage, so the good half must
  // not be sent before the other one is looked at.
  const Case cases[] = {
      {{"write", "--max", "1e-50"}, "--max 1e-50: too small: the wire would carry 0"},
      {{"write", "--kt", "-1e-45"}, "--kt -1e-45: too small"},
      {{"write", "--min", "1e300"}, "--min 1e+300: too large"},
      {{"write", "--kn", "inf"}, "--kn inf: not a number"},
      {{"calibrate", "--value", "1e-50", "--ia", "--yes"}, "--value 1e-50: too small"},
      {{"calibrate", "--value", "5", "--voltage", "nan", "--ua", "--yes"}, "--voltage nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const CliResult r = RunOnLine(Fast(c.args));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing sent"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The log is never cleared between the cases, so one look after the loop covers them together.
  // Not even an identification may have gone out.
  EXPECT_TRUE(line.Requests().empty());
}

// The parser would take an empty value as 0: a ratio, a setpoint or a reference of nothing.
TEST_F(CliTest, AnEmptyValueIsNoNumber) {
  instant.AddInstrument(At19200('P', 0));
  // This is a copy taken before the first run, so that the parameters can be compared afterwards
  // with what the instrument held at the start.
  const sim::Instrument before = instant.Instruments()[0];
  struct Case {
    std::vector<std::string> args;
    std::string option;
  };
  // Two cases mix an empty value with a good one: --max 5 beside an empty --kn, and --value 5
  // beside an empty --voltage. The good value must not be written or sent either, which the checks
  // after the loop confirm.
  const Case cases[] = {
      {{"write", "--kt", ""}, "--kt"},
      {{"write", "--max", ""}, "--max"},
      {{"write", "--kn", "", "--max", "5"}, "--kn"},
      {{"calibrate", "--value", "", "--ia", "--yes"}, "--value"},
      {{"calibrate", "--value", "5", "--voltage", "", "--ua", "--yes"}, "--voltage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const CliResult r = RunInstant(Fast(c.args));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.option + ": an empty value is not a number"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(instant.Requests().empty());
  // An empty value taken as 0 would show up here as a changed ratio or setpoint, even if the
  // message and the exit code were right.
  EXPECT_EQ(instant.Instruments()[0].params, before.params);
  EXPECT_TRUE(instant.Instruments()[0].calibrations.empty());
}

// These values fit the wire, unlike those refused as too small or too large, so --force can send
// them. Each case runs twice on a new line: first without --force, where no request may go out,
// then with it, where exactly one calibration must arrive.
TEST_F(CliTest, ACalibrationToNoneOrANegativeValueIsRefusedUnlessForced) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
    double sent;  // the value the forced calibration carries
  };
  // Zero is refused along with the negative values, because the rule is above 0 and not at least
  // 0. The numbers -5, 0 and -220 are whole and small enough to travel unchanged, so the forced
  // value can be compared exactly.
  const Case cases[] = {
      {{"calibrate", "--value", "-5", "--ia"}, "--value -5: an applied value is above 0", -5},
      {{"calibrate", "--value", "0", "--ib"}, "--value 0: an applied value is above 0", 0},
      {{"calibrate", "--voltage", "-220", "--ua"},
       "--voltage -220: an applied value is above 0",
       -220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    for (const bool force : {false, true}) {
      // A new line for each run gives an empty request log and an instrument without calibrations.
      // Otherwise the forced run of one case would leave its requests behind and break the
      // emptiness check of the next.
      instant = sim::SimulatedLine();
      instant.AddInstrument(At19200('P', 0));
      std::vector<std::string> args = Fast(c.args);
      // Without --yes a calibration is refused for that reason alone. It is therefore given in
      // both runs, which also shows that --yes does not stand in for --force.
      args.push_back("--yes");
      if (force) args.push_back("--force");
      const CliResult r = RunInstant(args);
      const auto calibrations = instant.Instruments()[0].calibrations;
      if (!force) {
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says + "; nothing sent (--force sends it anyway)"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(instant.Requests().empty());
        continue;
      }
      EXPECT_EQ(r.code, 0) << r.err;
      // This has to stop the test on a mismatch, because the next line indexes the first element.
      // It also catches a calibration that was sent twice.
      ASSERT_EQ(calibrations.size(), 1u);
      EXPECT_EQ(calibrations[0].value, c.sent);
    }
  }
}

// A refusal can come from the options alone, with no request sent, or after asking the line, with
// two. In both cases the exit code is 2 and the message has to mention --force; the second run
// then checks that the value really arrives.
TEST_F(CliTest, ImplausibleWritesAreRefusedUnlessForced) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
    std::size_t refusedRequests;  // sent before the refusal
    std::string stored;           // what the instrument holds after the forced write
  };
  // An empty stored text means that the forced run is judged by its exit code alone. The other
  // texts are a name, a space and a number, and the code after the run splits them at that space.
  const Case cases[] = {
      {{"write", "--max", "100", "--min", "200"}, "--min 200 is above --max 100", 0, ""},
      {{"write", "--kn", "0"}, "--kn 0: a transformer ratio is above 0", 0, "kn 0"},
      {{"write", "--kn", "-100"}, "--kn -100", 0, "kn -100"},
      {{"write", "--new-address", "250"},
       "--new-address 250 is where every instrument",
       0,
       "address 250"},
      // Another instrument answers at address 1: one identification there, then the refusal.
      {{"write", "--new-address", "1"}, "address 1 at 19200 baud answers already", 2, "address 1"},
      // One setpoint given: the other is read (the voltmeter holds 180 and 250), then the refusal.
      {{"write", "--min", "400"},
       "--min 400 is above the upper setpoint 250 the instrument holds",
       2,
       "min 400"},
      {{"write", "--max", "100"},
       "--max 100 is below the lower setpoint 180 the instrument holds",
       2,
       "max 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    for (const bool force : {false, true}) {
      // Forced runs change addresses, ratios and setpoints, so both instruments are made anew each
      // time. Otherwise a forced --min 400 would be the setpoint that the next case reads, and its
      // message about 180 would not come.
      instant = sim::SimulatedLine();
      instant.AddInstrument(At19200('U', 0));
      instant.AddInstrument(At19200('I', 1));
      std::vector<std::string> args = Fast(c.args);
      if (force) args.push_back("--force");
      const CliResult r = RunInstant(args);
      if (!force) {
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
        // This count holds the refusal to its cost on the line: 0 when the options already
        // contradict each other or the rules, 2 when an instrument had to be asked after the
        // identification.
        EXPECT_EQ(instant.Requests().size(), c.refusedRequests);
        EXPECT_EQ(instant.Instruments()[0].address, 0);
        continue;
      }
      // Forced, the value reaches the instrument (and two share address 1 afterwards).
      const sim::Instrument first = instant.Instruments()[0];
      // The voltmeter's slots: kn, min, max.
      const std::pair<const char*, std::size_t> slots[] = {{"kn ", 0}, {"min ", 1}, {"max ", 2}};
      // rfind with position 0 tests for a prefix: "kn -100" matches "kn " and leaves "-100" for
      // stod. An empty text or one that starts with address matches no slot and falls through to
      // the branches below.
      const auto slot = std::find_if(std::begin(slots), std::end(slots), [&](const auto& s) {
        return c.stored.rfind(s.first, 0) == 0;
      });
      if (slot != std::end(slots)) {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(first.params[slot->second],
                  std::stod(c.stored.substr(std::string(slot->first).size())));
      } else if (c.stored.rfind("address", 0) == 0) {
        // The 8 skips "address " with its space, so "address 250" gives 250. The exit code is not
        // checked in this branch; what counts is that the first instrument holds the new address.
        EXPECT_EQ(first.address, std::stoi(c.stored.substr(8)));
      } else {
        // Left over is the case with both setpoints given in the wrong order, whose forced run
        // must end with 0.
        EXPECT_EQ(r.code, 0) << r.err;
      }
    }
  }
}

// Two instruments can share address 0 as long as their rates differ. Moving the first to 9600 baud
// would put both at the same address and rate, so the program has to ask at the new rate before it
// writes.
TEST_F(CliTest, ARateWhereAnotherInstrumentAnswersIsRefused) {
  auto slow = sim::Instrument::Make('F', 0, 1);
  slow.baudIndex = BaudIndexOf(9600);
  StartLine({At19200('P', 0), slow});
  // Both requests expected below have the same bytes, because the address and the command are the
  // same and the rate is no part of them. Only the message and the unchanged baudIndex tell which
  // rate was meant.
  const CliResult r = RunOnLine(Fast({"write", "--new-baud", "9600"}));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("address 0 at 9600 baud answers already (F)"), std::string::npos) << r.err;
  // The identification, then one at the new rate; nothing written.
  EXPECT_EQ(Wire(), (std::vector<std::string>{"00 9E 00 00 00", "00 9E 00 00 00"}));
  EXPECT_EQ(line.Instruments()[0].baudIndex, BaudIndexOf(19200));
}

TEST_F(CliTest, OneExitCodePerCaseInEverySubcommand) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // An instrument of a kind nobody knows: 5 wherever it is met.
  const Case unknownKind[] = {
      {{"identify"}, 5},
      {{"poll", "--count", "1"}, 5},
      {{"write", "--max", "5"}, 5},
      {{"cuts", "read"}, 5},
      {{"adc", "--channel", "1", "--count", "1"}, 5},
      {{"calibrate", "--value", "5", "--ia", "--yes"}, 5},
      {{"verify", "--point", "U=5", "--yes"}, 5},
  };
  // This instrument stays at address 0 through both loops. The first loop meets it there and the
  // second asks at address 7, where nothing answers.
  instant.AddInstrument(At19200('X', 0));
  // The argument lists are complete on purpose, down to the --yes of calibrate: a missing option
  // would end with 2 and hide the 5 that is wanted here.
  for (const Case& c : unknownKind) {
    SCOPED_TRACE(c.args[0]);
    const CliResult r = RunInstant(Fast(c.args));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find("names itself X, a kind this program does not know"), std::string::npos)
        << r.err;
    // identify still shows what came: the letter, and no name.
    if (c.args[0] == "identify") {
      EXPECT_EQ(r.out, "address,baud,kind,name,version,status\n0,19200,X,,1,0x0000\n");
    }
  }
  // A silent instrument: 1 wherever it is met (calibration talks to address 0 only).
  for (const Case& c : unknownKind) {
    if (c.args[0] == "calibrate") continue;
    SCOPED_TRACE(c.args[0]);
    // Only the arguments of the table are reused in this loop. Its code column still says 5,
    // whereas the expected code for a silent address is the 1 written out below.
    std::vector<std::string> args = Fast(c.args);
    args.insert(args.end(), {"--address", "7"});
    const CliResult r = RunInstant(args);
    EXPECT_EQ(r.code, 1) << r.err;
  }
}

// All three faults end with 1, so the text alone tells a script's user whether the line was silent
// or an answer came damaged.
TEST_F(CliTest, AReplyThatCameBadIsNamedNotCalledSilence) {
  struct Case {
    sim::Fault fault;
    std::string says;
  };
  const Case cases[] = {
      {sim::Fault::BadChecksum,
       "a bad reply from address 0 at 19200 baud: its checksum does not hold (--trace shows it)"},
      {sim::Fault::ShortReply,
       "a bad reply from address 0 at 19200 baud: not the 10 bytes of a reply"},
      {sim::Fault::Silent, "no answer from address 0 at 19200 baud"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    for (const std::string sub : {"identify", "text"}) {
      // A new line drops the fault rules of the earlier runs, which would otherwise pile up and
      // answer in place of the one under test.
      instant = sim::SimulatedLine();
      instant.AddInstrument(At19200('U', 0));
      sim::FaultRule rule;
      rule.fault = c.fault;
      // 0x9E is the identification request. Both subcommands send it before anything else they
      // need, so the same fault gives the same message in both.
      rule.command = 0x9E;
      rule.count = -1;
      instant.AddFault(rule);
      std::vector<std::string> args{sub};
      if (sub == "text") args.push_back("read");
      const CliResult r = RunInstant(Fast(args));
      EXPECT_EQ(r.code, 1) << r.err;
      // The message has to stand at the very start of the error output, with nothing printed
      // before it.
      EXPECT_EQ(r.err.rfind("k5861-cli: " + c.says, 0), 0u) << r.err;
    }
  }
}

TEST_F(CliTest, APortLostDuringThePollEndsWithFour) {
  StartLine({At19200('U', 0)});
  sim::FaultRule vanish;
  vanish.fault = sim::Fault::Vanish;
  vanish.address = 0;
  vanish.skip = 3;
  vanish.splitAt = 4;
  line.AddFault(vanish);
  // No --count or --duration is given, so this poll has no end of its own. The lost port is what
  // has to end it, and a poll that merely recorded failures and went on would hang the test.
  const CliResult r = RunOnLine(Fast({"poll", "--fast"}));
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.err.find("k5861-cli: the port was lost"), std::string::npos) << r.err;
}

TEST_F(CliTest, OptionsAreRefusedInPlainWords) {
  StartLine({At19200('U', 0)});
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"poll", "--duration", "NaN"}, "'NaN' is no time"},
      {{"poll", "--duration", "inf"}, "'inf' is no time"},
      {{"poll", "--duration", "0"}, "give seconds above 0"},
      {{"poll", "--duration", "-2"}, "give seconds above 0"},
      {{"poll", "--duration", "1e9"}, "at most a year"},
      {{"poll", "--count", "0"}, "'0': give 1 or more"},
      {{"poll", "--count", "2.5"}, "not a whole number"},
      {{"poll", "--interval", "0"}, "give seconds above 0"},
      {{"bogus"}, "unknown subcommand 'bogus'"},
      {{"--address", "3", "bogus"}, "unknown subcommand 'bogus'"},
      {{}, "a subcommand is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = c.args;
    // The port goes in front, before the subcommand, so that even the case without arguments has
    // one. No case can then be refused for a missing port instead of for the fault it is about.
    args.insert(args.begin(), {"--port", line.DevicePath()});
    const CliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 300u) << r.err;  // no 309-digit bounds
  }
  EXPECT_TRUE(line.Requests().empty());
}

// A list of addresses before the name of a subcommand that takes one reaches that subcommand:
// its own list parser answers, not the common option's range check.
TEST_F(CliTest, AnAddressListBeforeTheSubcommandGoesToIt) {
  std::vector<std::string> lists;
  // The two names are looked up among the registered subcommands because a build may leave them
  // out. With neither present there is nothing to check, and the test is skipped.
  for (const SubcommandInfo& info : RegisteredCommands())
    if (info.name == "export" || info.name == "modbus") lists.push_back(info.name);
  if (lists.empty()) GTEST_SKIP() << "no subcommand of lines in this build";
  for (const std::string& sub : lists) {
    SCOPED_TRACE(sub);
    struct Case {
      std::vector<std::string> args;
      std::string says;
    };
    // The last case begins with --address and not with the program's name, because it is the
    // parser's own error and not one of the subcommand's. The case with lines.toml never creates
    // that file: the clash between --config and --address has to be noticed before the file
    // matters.
    const Case cases[] = {
        {{"--address", "3,3", sub}, "k5861-cli: --address: address 3 is given twice"},
        {{"--address=3,,4", "--baud", "19200", sub}, "k5861-cli: --address: '' is no address"},
        {{"--address", "all", sub, "--config", "lines.toml"},
         "k5861-cli: --config names the lines: leave out --port and --address"},
        // A subcommand of one instrument keeps the common option and its range.
        {{"--address", "3,40", "identify"}, "--address: Value 3,40 not in range 0 to 255"},
    };
    for (const Case& c : cases) {
      const CliResult r = RunInstant(c.args);
      EXPECT_EQ(r.code, 2) << r.err;
      EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    }
  }
  EXPECT_TRUE(instant.Requests().empty());
}

TEST_F(CliTest, EverySubcommandsHelpListsTheCommonOptionsAndHelpAllEverything) {
  const std::vector<std::string> common = {"--port",   "--baud",     "--address",
                                           "--format", "--quiet",    "--trace",
                                           "--force",  "--raw-text", "--lang"};
  // No port is passed, so the help must come before the check for one.
  for (const std::string sub :
       {"ports", "identify", "scan", "poll", "write", "text", "cuts", "adc", "calibrate"}) {
    const CliResult r = Run({sub, "--help"});
    EXPECT_EQ(r.code, 0) << sub;
    for (const std::string& option : common)
      EXPECT_NE(r.out.find(option), std::string::npos) << sub << " lacks " << option;
  }
  const CliResult all = Run({"--help-all"});
  EXPECT_EQ(all.code, 0);
  for (const std::string option : {"--reply-wait", "--quick", "--new-address", "--interval",
                                   "--channel", "--voltage", "--trace", "Exit codes:"})
    EXPECT_NE(all.out.find(option), std::string::npos) << option;
  // The common options once, in the program's part; each subcommand's own footer still there.
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so it ends when find returns npos.
    for (auto at = all.out.find(text); at != std::string::npos; at = all.out.find(text, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("Common options"), 0u) << all.out;
  // These counts cover the whole text, footers included. A mention of --trace added to some
  // subcommand's description would raise its count to 2 and fail here.
  for (const std::string& option : {std::string("--trace"), std::string("--lang LANG")})
    EXPECT_EQ(count(option), 1u) << option;
  EXPECT_EQ(count("Sent to address 0 only"), 1u);  // calibrate's footer
}

// LC_ALL is looked at first, then LC_MESSAGES, then LANG, and the first that is not empty decides.
TEST(CliLanguage, TheLocalesMessagesLanguageChoosesRussianOrEnglish) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    Language language;
  };
  // A null pointer stands for a variable that is not set, and an empty one counts the same. In the
  // fourth case C in LC_ALL wins over a Russian LC_MESSAGES, because it is a value and not a gap;
  // in the fifth ru_UA is enough, as the language part alone counts.
  for (const Case& c : {Case{nullptr, nullptr, nullptr, Language::English},
                        Case{nullptr, nullptr, "ru_RU.UTF-8", Language::Russian},
                        Case{"", "ru_RU.UTF-8", "en_US.UTF-8", Language::Russian},
                        Case{"C", "ru_RU.UTF-8", nullptr, Language::English},
                        Case{"ru_UA.UTF-8", nullptr, "de_DE", Language::Russian},
                        Case{nullptr, "", "de_DE.UTF-8", Language::English}})
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  EXPECT_EQ(ChooseLanguage("ru"), Language::Russian);
  EXPECT_EQ(ChooseLanguage("en"), Language::English);
}

TEST_F(CliTest, KindNamesFollowTheLanguage) {
  StartLine({At19200('Q', 0)});
  for (const auto& [lang, name] : {std::pair{"ru", "Варметр"}, std::pair{"en", "Varmeter"}}) {
    const CliResult r = RunOnLine(Fast({"identify", "--lang", lang}));
    EXPECT_EQ(r.code, 0) << r.err;
    // The kind letter is part of the text looked for, so the name has to stand in the field right
    // after it.
    EXPECT_NE(r.out.find(",Q," + std::string(name)), std::string::npos) << r.out;
  }
}

TEST_F(CliTest, UserTextIsTrimmedUnlessRawAndFailedIsAList) {
  auto voltmeter = At19200('U', 0);
  voltmeter.SetUserText("Щит 7");
  instant.AddInstrument(voltmeter);
  auto blank = At19200('I', 1);
  blank.SetUserText("");
  instant.AddInstrument(blank);
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // The text has 5 characters and the instrument keeps 32, so 27 spaces fill the rest. Letters are
  // counted, not bytes: the three Cyrillic ones take two bytes each in UTF-8.
  const std::string raw = "Щит 7" + std::string(27, ' ');
  // The raw text is quoted in CSV because of its spaces at the end, while the trimmed one is not,
  // although it has a space inside.
  const Case cases[] = {
      {{"text", "read"}, "text\nЩит 7\n"},
      {{"text", "read", "--raw-text"}, "text\n\"" + raw + "\"\n"},
      {{"text", "read", "--format", "jsonl"}, "{\"text\":\"Щит 7\"}\n"},
      // An empty text is still a row: its field quoted.
      {{"text", "read", "--address", "1"}, "text\n\"\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--baud", "19200"});
    // The default format is added only when the case names none, so that --format does not appear
    // twice.
    if (std::find(args.begin(), args.end(), "--format") == args.end())
      args.insert(args.end(), {"--format", "csv"});
    const CliResult r = RunInstant(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
  const CliResult poll =
      RunInstant({"poll", "--fast", "--count", "1", "--baud", "19200", "--format", "jsonl"});
  // An empty list of failures has to be an empty array and not an empty string or null, so a
  // reader can loop over it without a special case.
  EXPECT_NE(poll.out.find("\"text\":\"Щит 7\",\"status\":\"0x0000\",\"failed\":[]}"),
            std::string::npos)
      << poll.out;
}

TEST_F(CliTest, TraceShowsEveryRequestAndReplyAsTheMonitorDoes) {
  instant.AddInstrument(At19200('U', 0));
  const CliResult r = RunInstant(Fast({"identify", "--trace", "--address", "0"}));
  EXPECT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.err);
  // One request and one reply make two lines, so nothing else may be written to the error output
  // during a good identification.
  ASSERT_EQ(lines.size(), 2u) << r.err;
  // The trace shows the whole frame: 10 in front, then the address 00 and the command 9E. The
  // Wire() lists of the other tests leave out that leading 10.
  EXPECT_NE(lines[0].find("  TX  10 00 9E 00 00 00"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("addr 0, 0x9E"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("  RX  10 00 9E"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("checksum good"), std::string::npos) << lines[1];

  const CliResult silent = RunInstant(Fast({"identify", "--trace", "--address", "4"}));
  EXPECT_EQ(silent.code, 1);
  EXPECT_NE(silent.err.find("time-out"), std::string::npos) << silent.err;
}

// On the line that takes no time a fast cycle takes next to nothing: the rows' distance is the
// interval's alone. The rows keep to slots an interval apart from the first (a late wake-up
// shortens the next gap rather than pushing every later row): the n-th cycle after the first
// starts no sooner than n intervals after it.
TEST_F(CliTest, PollIntervalPutsTheRowsThatFarApart) {
  instant.AddInstrument(At19200('F', 0));
  const CliResult r = RunInstant(Fast({"poll", "--fast", "--count", "3", "--interval", "0.1"}));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  // The header and three rows make four lines.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  // The cycles' first requests, from the line's own log: a designed cycle after the
  // identification.
  const auto requests = instant.Requests();
  const std::size_t cycle = DesignedCycleRequests('F');
  // The first request is the identification, so cycle n begins at index 1 + n x cycle. The exact
  // total keeps the indexes below within the log, and a repeated request would shift them.
  ASSERT_EQ(requests.size(), 1 + 3 * cycle);
  for (std::size_t n = 1; n < 3; ++n) {
    const auto since = requests[1 + n * cycle].firstByte - requests[1].firstByte;
    // For n = 2 this asks for at least 200 ms after the first cycle, not 100 ms after the second.
    // There is no upper limit, so a busy machine that wakes late does not fail the test.
    EXPECT_GE(since, n * std::chrono::milliseconds(100)) << n;
  }
}

// The program itself with stdout on a device that takes nothing: each data subcommand says so
// and ends with 6.
TEST(CliOutputTest, AFullStdoutIsAnErrorNotASilentSuccess) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/full";
#else
  sim::LineSimulator line;
  auto voltmeter = At19200('U', 0);
  ASSERT_TRUE(k5861::test::StartSimLine(line, {voltmeter}, 8));
  const auto err = std::filesystem::temp_directory_path() /
                   ("k5861-cli-full-" + std::to_string(reinterpret_cast<std::uintptr_t>(&line)));
  // The poll and the adc run have a count, so they end by themselves even if the failed output
  // went unnoticed.
  for (const std::string args : {"identify", "poll --fast --count 2", "text read", "cuts read",
                                 "adc --channel 1 --count 5"}) {
    SCOPED_TRACE(args);
    // Only the program's own output goes to /dev/full; the echo after it writes the exit code into
    // the pipe. The language is fixed with --lang en because the child process would otherwise
    // take it from the environment's locale.
    const std::string command = "'" K5861_CLI_PATH "' --port '" + line.DevicePath() +
                                "' --baud 19200 --lang en " + args + " >/dev/full 2>'" +
                                err.string() + "'; echo $?";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    EXPECT_EQ(out, "6\n");
    // /dev/full refuses a write with ENOSPC, so the reason is known in advance. The whole text is
    // compared, so a second message would fail the test too.
    EXPECT_EQ(ReadText(err.string()),
              std::string("k5861-cli: cannot write the output: ") + std::strerror(ENOSPC) + "\n");
  }
  std::filesystem::remove(err);
#endif
}

}  // namespace
}  // namespace k5861::cli::test
