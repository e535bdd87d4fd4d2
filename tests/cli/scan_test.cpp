// k5861-cli scan against a line with instruments at several addresses and rates: what is found,
// printed and sent on the line that takes no time (its waits noted), the quick scan's
// confirmations on the paced line too.
#include <gtest/gtest.h>

#include <chrono>

#include "cli_fixture.h"
#include "link/baud.h"
#include "service/survey.h"

namespace k5861::cli::test {
namespace {

class ScanTest : public CliTest {
 protected:
  void SetUp() override {
    const std::vector<sim::Instrument> instruments = {At('P', 3, 19200, 2), At('F', 4, 9600, 1),
                                                      At('I', 6, 19200, 4), At('U', 5, 2400, 1)};
    for (const auto& instrument : instruments) instant.AddInstrument(instrument);
    StartLine(instruments);
  }
  static sim::Instrument At(char kind, std::uint8_t address, int baud, std::uint8_t version) {
    auto instrument = sim::Instrument::Make(kind, address, version);
    instrument.baudIndex = BaudIndexOf(baud);
    return instrument;
  }
  // The requests `on` saw as "rate: address command", in the order they went out.
  static std::vector<std::string> RatedWire(const sim::SimulatedLine& on) {
    std::vector<std::string> wire;
    for (const auto& entry : on.Requests()) {
      char text[32];
      std::snprintf(text, sizeof text, "%d: %02X %02X", entry.baud, entry.bytes[1], entry.bytes[2]);
      wire.push_back(text);
    }
    return wire;
  }
};

// What the search lists of addresses 3..6 at 9600 and 19200 baud, with --all and --format csv.
const std::vector<std::string> kScanAt9600And19200 = {
    "scan", "--from", "3", "--to", "6", "--bauds", "9600,19200", "--all", "--format", "csv"};
constexpr const char* kFoundAt9600And19200 =
    "address,baud,kind,name,version,status\n"
    "4,9600,F,Frequency meter MH5861/TH5861,1,0x0000\n"
    "3,19200,P,Wattmeter TW5861,2,0x0000\n"
    "6,19200,I,Ammeter MN5861/TN5861,4,0x0000\n";

TEST_F(ScanTest, AllFindsEveryInstrumentAtEachRate) {
  const CliResult result = RunInstant(kScanAt9600And19200);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, kFoundAt9600And19200);
  // Every address of the range once at each rate, in order.
  EXPECT_EQ(
      RatedWire(instant),
      (std::vector<std::string>{"9600: 03 9E", "9600: 04 9E", "9600: 05 9E", "9600: 06 9E",
                                "19200: 03 9E", "19200: 04 9E", "19200: 05 9E", "19200: 06 9E"}));
  // Progress on stderr as plain lines (not a terminal), ending with the whole count.
  EXPECT_NE(result.err.find("scan: 8 of 8, "), std::string::npos) << result.err;
}

TEST_F(ScanTest, WithoutAllTheFirstAnswerEndsTheScanAndQuietSaysNothing) {
  const CliResult result =
      RunInstant({"scan", "--from", "2", "--bauds", "19200", "--quiet", "--format", "jsonl"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\"address\":3,\"baud\":19200,\"kind\":\"P\",\"name\":\"Wattmeter TW5861\","
            "\"version\":2,\"status\":\"0x0000\"}\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(RatedWire(instant), (std::vector<std::string>{"19200: 02 9E", "19200: 03 9E"}));
}

TEST_F(ScanTest, NothingAnsweringEndsWithOneAndBadRangesWithTwo) {
  const CliResult silent =
      RunInstant({"scan", "--from", "7", "--to", "8", "--bauds", "19200", "--quiet"});
  EXPECT_EQ(silent.code, 1);
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "k5861-cli: no instrument answered\n");
  EXPECT_EQ(RatedWire(instant), (std::vector<std::string>{"19200: 07 9E", "19200: 08 9E"}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--from", "9", "--to", "8"},
        std::vector<std::string>{"scan", "--bauds", "2400,1234"},
        std::vector<std::string>{"scan", "--to", "256"}}) {
    const CliResult result = RunOnLine(args);
    EXPECT_EQ(result.code, 2) << args[1];
    EXPECT_NE(result.err, "");
  }
  EXPECT_TRUE(line.Requests().empty());
}

// The search's own list of the same line is the one AllFindsEveryInstrumentAtEachRate checks.
TEST_F(ScanTest, QuickListsWhatTheSearchListsConfirmingEachAnswer) {
  // Four addresses at each rate, and a second identification of each one that answered.
  const std::vector<std::string> wire = {
      "9600: 03 9E",  "9600: 04 9E",  "9600: 04 9E",  "9600: 05 9E",  "9600: 06 9E", "19200: 03 9E",
      "19200: 03 9E", "19200: 04 9E", "19200: 05 9E", "19200: 06 9E", "19200: 06 9E"};
  const auto quickArgs = [](int replyWaitMs) {
    std::vector<std::string> args = kScanAt9600And19200;
    args.insert(args.end(), {"--quiet", "--quick", "--reply-wait", std::to_string(replyWaitMs)});
    return args;
  };
  // On the paced line, with a reply wait a busy machine's simulator keeps to (the default's
  // margin is the survey test's).
  const CliResult paced = RunOnLine(quickArgs(100));
  EXPECT_EQ(paced.code, 0) << paced.err;
  EXPECT_EQ(paced.out, kFoundAt9600And19200);
  EXPECT_EQ(paced.err, "");
  EXPECT_TRUE(line.WaitForRequests(11, std::chrono::seconds(2)));
  EXPECT_EQ(RatedWire(line), wire);
  // What the quick scan lists and sends does not depend on the wait, and the line is given the
  // quiet time of the wait asked for at each address.
  for (const int replyWaitMs : {100, 200}) {
    SCOPED_TRACE(replyWaitMs);
    instant.ClearTraffic();
    instantWaits->waitsForInput.clear();
    const CliResult result = RunInstant(quickArgs(replyWaitMs));
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kFoundAt9600And19200);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(RatedWire(instant), wire);
    std::vector<int> quiet(4, service::SurveyQuietMs(9600, replyWaitMs));
    quiet.resize(8, service::SurveyQuietMs(19200, replyWaitMs));
    EXPECT_EQ(instantWaits->waitsForInput, quiet);
  }
}

TEST_F(ScanTest, QuickOptionsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : {Case{{"scan", "--reply-wait", "10"}, "--quick"},
                        Case{{"scan", "--quick", "--reply-wait", "-1"}, "--reply-wait"},
                        Case{{"scan", "--quick", "--reply-wait", "10001"}, "--reply-wait"},
                        Case{{"scan", "--quick", "--reply-wait", "soon"}, "--reply-wait"}}) {
    const CliResult result = RunOnLine(c.args);
    EXPECT_EQ(result.code, 2) << c.args.back();
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
  EXPECT_TRUE(line.Requests().empty());
}

TEST_F(ScanTest, QuickWithoutAllStopsAtTheFirstAndSilenceIsExitOne) {
  const CliResult first = RunInstant(
      {"scan", "--quick", "--from", "2", "--bauds", "2400,19200", "--quiet", "--format", "csv"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "address,baud,kind,name,version,status\n5,2400,U,Voltmeter MV5861/TV5861,1,0x0000\n");
  const CliResult silent =
      RunInstant({"scan", "--quick", "--from", "7", "--to", "9", "--bauds", "19200", "--quiet"});
  EXPECT_EQ(silent.code, 1);
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "k5861-cli: no instrument answered\n");
}

}  // namespace
}  // namespace k5861::cli::test
