// The common options, exit codes and the identify subcommand of k5861-cli.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "link/baud.h"
#include "link/serial_error.h"
#include "version/version.h"

namespace k5861::cli::test {
namespace {

// Takes the rate in baud, as the command line does, and stores it as the index the simulated
// instrument keeps: 19200 becomes 8. The index set by Make is overwritten, so a test can match the
// instrument to its --baud.
sim::Instrument At(char kind, std::uint8_t address, int baud, std::uint8_t version = 1) {
  auto instrument = sim::Instrument::Make(kind, address, version);
  instrument.baudIndex = BaudIndexOf(baud);
  return instrument;
}

TEST_F(CliTest, IdentifySendsOneIdentificationAndPrintsTheInstrument) {
  auto voltmeter = At('U', 5, 19200, 3);
  // Both bytes of the status are non-zero and differ, so a swapped order (0xAB01) or a lost
  // leading zero (0x1AB) would show in the CSV row.
  voltmeter.status = 0x01AB;
  StartLine({voltmeter});
  const CliResult result =
      RunOnLine({"identify", "--baud", "19200", "--address", "5", "--format", "csv"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "address,baud,kind,name,version,status\n"
            "5,19200,U,Voltmeter MV5861/TV5861,3,0x01AB\n");
  EXPECT_EQ(result.err, "");
  // Comparing the whole list also catches a repeated or extra request: address 05, command 9E and
  // three zero bytes go out once.
  EXPECT_EQ(Wire(), std::vector<std::string>{"05 9E 00 00 00"});
}

TEST_F(CliTest, IdentifyOfASilentAddressEndsWithOne) {
  instant.AddInstrument(At('U', 5, 19200));
  const CliResult result = RunInstant({"identify", "--baud", "19200", "--address", "6"});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "k5861-cli: no answer from address 6 at 19200 baud (k5861-cli scan searches the "
            "line)\n");
  EXPECT_EQ(InstantWire(), std::vector<std::string>{"06 9E 00 00 00"});
}

TEST_F(CliTest, BadUsageEndsWithTwoAndSendsNothing) {
  StartLine({At('U', 0, 2400)});
  // The numbers sit just past what is accepted: 2401 next to the rate 2400, 256 and -1 on either
  // side of a one-byte address. The empty list is a run with no subcommand.
  const std::vector<std::string> cases[] = {
      {"identify", "--baud", "2401"},
      {"identify", "--address", "256"},
      {"identify", "--address", "-1"},
      {"identify", "--format", "xml"},
      {"identify", "--no-such-option"},
      {"no-such-command"},
      {},
  };
  for (const auto& args : cases) {
    const CliResult result = RunOnLine(args);
    // back() on an empty vector is undefined, so the run without arguments gets a label of its
    // own.
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err, "");
    EXPECT_EQ(result.out, "");
  }
  // Without a port there is nothing to talk to.
  const CliResult noPort = Run({"identify"});
  EXPECT_EQ(noPort.code, 2);
  EXPECT_NE(noPort.err.find("--port"), std::string::npos) << noPort.err;
  EXPECT_TRUE(Wire().empty());
}

TEST_F(CliTest, APortThatCannotBeOpenedEndsWithFourAndTheReasonInTheRunsLanguage) {
  const std::string missing = "/dev/k5861-no-such-port";
  struct Case {
    const char* lang;
    std::string first;  // the first line of the link's own message, with the program's name
  };
  // Under ru the text of kPortOpenError must appear unchanged; under en its translation is
  // expected.
  for (const Case& c : {Case{"en", "k5861-cli: Cannot connect to the COM port\n"},
                        Case{"ru", std::string("k5861-cli: ") + kPortOpenError + "\n"}}) {
    const CliResult result = Run({"identify", "--port", missing, "--lang", c.lang});
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.out, "");
    // rfind from position 0 can match at the start alone, so 0 means the message begins with this
    // line.
    EXPECT_EQ(result.err.rfind(c.first, 0), 0u) << result.err;
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.err;
  }
}

TEST_F(CliTest, HelpAndVersionGoToStdoutAndEndWithZero) {
  const CliResult version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("k5861-cli ") + K5861_VERSION + "\n");
  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* command : {"ports", "identify"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace k5861::cli::test
