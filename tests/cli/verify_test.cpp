// k5861-cli verify against the simulator's bench on the line that takes no time: the exit code,
// the JSON record read back, the protocol page, the log, the calibration on the wire, the
// questions asked on the terminal, and an instrument that falls silent half way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sim/instrument.h"

namespace k5861::cli::test {
namespace {

using Json = nlohmann::json;
constexpr int kFast = 8;  // 19200 baud

// Standard input that hands over `lines` one at a time; before each it calls `onLine` with the
// line's number (from 0), so that a test can apply the next reference to the simulated instrument
// as an operator would before pressing Enter. End of input after the last.
class OperatorInput : public std::streambuf {
 public:
  OperatorInput(std::vector<std::string> lines, std::function<void(int)> onLine = nullptr)
      : lines_(std::move(lines)), onLine_(std::move(onLine)) {}
  int given = 0;

 protected:
  int_type underflow() override {
    if (given >= static_cast<int>(lines_.size())) return traits_type::eof();
    if (onLine_) onLine_(given);
    line_ = lines_[static_cast<std::size_t>(given++)];
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  std::vector<std::string> lines_;
  std::function<void(int)> onLine_;
  std::string line_;
};

// std::cin reads from `buffer` while it lives.
class CinFrom {
 public:
  explicit CinFrom(std::streambuf* buffer) : old_(std::cin.rdbuf(buffer)) { std::cin.clear(); }
  ~CinFrom() {
    std::cin.rdbuf(old_);
    std::cin.clear();
  }

 private:
  std::streambuf* old_;
};

class VerifyTest : public CliTest {
 protected:
  // An instrument of `kind` at address 0 with `channel` off by `percent` and `applied` on it.
  void Bench(char kind, std::uint8_t version, const std::string& channel, double percent,
             double applied) {
    sim::Instrument inst = sim::Instrument::Make(kind, 0, version);
    inst.baudIndex = kFast;
    ASSERT_TRUE(inst.SetGainError(channel, percent));
    ASSERT_TRUE(inst.SetApplied(channel, applied));
    instant.AddInstrument(inst);
  }
  void Apply(const std::string& channel, double value) {
    instant.WithInstruments([&](std::vector<sim::Instrument>& instruments) {
      ASSERT_TRUE(instruments.at(0).SetApplied(channel, value));
    });
  }
  CliResult Verify(std::vector<std::string> args) {
    args.insert(args.begin(), "verify");
    args.insert(args.end(), {"--baud", "19200", "--format", "csv"});
    return RunInstant(args);
  }
  // The calibration requests on the wire (commands 0xA1 to 0xD1).
  std::vector<std::string> Calibrations() const {
    std::vector<std::string> found;
    for (const std::string& r : InstantWire()) {
      const int command = std::stoi(r.substr(3, 2), nullptr, 16);
      if (command >= 0xA1 && command <= 0xD1) found.push_back(r);
    }
    return found;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("k5861_verify_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(VerifyTest, PointInTolerancePassesWithExitZeroAndARecord) {
  Bench('U', 1, "U", 0.1, 100.0);
  const CliResult r = Verify({"--point", "U=100", "--samples", "3", "--yes", "--json",
                              Path("r.json"), "--operator", "Петров", "--serial", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "channel,reference,found_mean,found_error_percent,found,calibration,left_mean,"
            "left_error_percent,left");
  EXPECT_NE(r.out.find("\nU,100,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",pass,,,,"), std::string::npos) << r.out;
  const Json j = Json::parse(ReadText(Path("r.json")));
  EXPECT_EQ(j.at("instrument").at("kind"), "U");
  EXPECT_EQ(j.at("instrument").at("rate"), 19200);
  EXPECT_EQ(j.at("instrument").at("firmware"), 1);
  EXPECT_EQ(j.at("instrument").at("text"), "Цех 3, ввод 1");
  EXPECT_EQ(j.at("operator"), "Петров");
  EXPECT_EQ(j.at("serial"), "7");
  EXPECT_EQ(j.at("points").size(), 1u);
  EXPECT_EQ(j.at("points")[0].at("as_found").at("pass"), true);
  EXPECT_NEAR(j.at("points")[0].at("as_found").at("error_percent").get<double>(), 0.1, 0.01);
  EXPECT_FALSE(j.at("points")[0].contains("as_left"));
  EXPECT_TRUE(Calibrations().empty());
}

// The ammeter and voltmeter of version 0 with their upper mark and activation, and one of the
// others: as found fail, as left pass, exit 0; without --calibrate the same channel ends in 3.
TEST_F(VerifyTest, CalibrateMendsTheFailedPointAndReadsItAgain) {
  struct Case {
    char kind;
    std::uint8_t version;
    const char* channel;
    const char* point;
    double reference;
    std::vector<std::string> wire;
  };
  // 230 = 29440 * 2^-7; 5 = 20480 * 2^-12; 50 = 25600 * 2^-9.
  const Case cases[] = {
      {'U', 0, "U", "U=230", 230.0, {"00 A2 00 73 F9", "00 A3 00 73 F9"}},
      {'I', 0, "I", "I=5", 5.0, {"00 A5 00 50 F4", "00 A6 00 50 F4"}},
      {'F', 3, "F", "F=50", 50.0, {"00 D1 00 64 F7"}},
      {'P', 1, "Ua", "Ua=230", 230.0, {"00 A1 00 73 F9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    instant = sim::SimulatedLine();
    Bench(c.kind, c.version, c.channel, 2.0, c.reference);
    const CliResult r = Verify({"--point", c.point, "--samples", "2", "--calibrate", "--yes",
                                "--json", Path("r.json"), "--report", Path("r.html")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Calibrations(), c.wire);
    const Json j = Json::parse(ReadText(Path("r.json")));
    const Json& p = j.at("points")[0];
    EXPECT_EQ(p.at("as_found").at("pass"), false);
    EXPECT_NEAR(p.at("as_found").at("error_percent").get<double>(), 2.0, 0.02);
    EXPECT_EQ(p.at("as_left").at("pass"), true);
    EXPECT_EQ(j.at("pass"), true);
    const std::string html = ReadText(Path("r.html"));
    EXPECT_NE(html.find("<h1>Verification protocol</h1>"), std::string::npos);
    EXPECT_NE(html.find("As left"), std::string::npos);
    EXPECT_NE(html.find("The instrument passes"), std::string::npos);

    instant = sim::SimulatedLine();
    Bench(c.kind, c.version, c.channel, 2.0, c.reference);
    const CliResult without = Verify({"--point", c.point, "--samples", "2", "--yes"});
    EXPECT_EQ(without.code, 3) << without.err;
    EXPECT_NE(without.out.find(",fail,,,,"), std::string::npos) << without.out;
    EXPECT_TRUE(Calibrations().empty());
  }
}

TEST_F(VerifyTest, CalibrationTheInstrumentIgnoresEndsInThree) {
  Bench('F', 1, "F", 1.0, 50.0);
  sim::FaultRule ignore;
  ignore.fault = sim::Fault::IgnoreRequest;
  ignore.command = 0xD1;
  ignore.count = -1;
  instant.AddFault(ignore);
  const CliResult r = Verify({"--point", "F=50", "--samples", "2", "--calibrate", "--yes",
                              "--report", Path("r.html"), "--lang", "ru"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.out.find(",fail,sent,"), std::string::npos) << r.out;
  const std::string html = ReadText(Path("r.html"));
  EXPECT_NE(html.find("Протокол поверки"), std::string::npos);
  EXPECT_NE(html.find("Прибор не годен"), std::string::npos);
}

TEST_F(VerifyTest, RefusalsSendNothingButTheIdentification) {
  Bench('U', 1, "U", 0.0, 100.0);
  const CliResult wrongChannel = Verify({"--point", "Ua=100", "--yes"});
  EXPECT_EQ(wrongChannel.code, 2);
  EXPECT_NE(wrongChannel.err.find("measures no channel Ua (its channels: U)"), std::string::npos)
      << wrongChannel.err;
  const std::size_t seen = InstantWire().size();
  EXPECT_EQ(InstantWire().front(), "00 9E 00 00 00");

  const CliResult elsewhere =
      Verify({"--point", "U=100", "--yes", "--calibrate", "--address", "1"});
  EXPECT_EQ(elsewhere.code, 2);
  const CliResult zero = Verify({"--point", "U=0", "--yes"});
  EXPECT_EQ(zero.code, 2);
  EXPECT_NE(zero.err.find("'U=0' is no test point"), std::string::npos) << zero.err;
  const CliResult none = Verify({"--yes"});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(InstantWire().size(), seen);
}

// The instrument falls silent after the first point: the record keeps its figures, says the
// second was asked and not answered and the third not read, and the run ends in 3.
TEST_F(VerifyTest, SilentInstrumentHalfwayIsRecordedAsNotMeasured) {
  Bench('P', 1, "Ia", 0.0, 5.0);
  sim::FaultRule silent;
  silent.fault = sim::Fault::Silent;
  silent.skip = 1 + 32 + 2;  // identification, user text, the first point's samples
  silent.count = -1;
  instant.AddFault(silent);
  const CliResult r =
      Verify({"--point", "Ia=5", "--point", "Ib=5", "--point", "Ic=5", "--samples", "2",
              "--calibrate", "--yes", "--json", Path("r.json"), "--log", Path("log.csv")});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("stopped answering"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Ic = 5 was not measured"), std::string::npos) << r.err;
  const Json j = Json::parse(ReadText(Path("r.json")));
  EXPECT_EQ(j.at("silent"), true);
  const Json& points = j.at("points");
  EXPECT_EQ(points[0].at("as_found").at("pass"), true);
  EXPECT_EQ(points[1].at("as_found").at("measured"), false);
  EXPECT_EQ(points[1].at("as_found").at("answered"), 0);
  EXPECT_FALSE(points[1].at("as_found").contains("mean"));
  EXPECT_TRUE(points[2].at("as_found").is_null());
  EXPECT_TRUE(Calibrations().empty());
  // The log has its header and one row a point.
  const std::string log = ReadText(Path("log.csv"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

TEST_F(VerifyTest, PortLostHalfwayEndsWithFourOnceTheRecordIsWritten) {
  Bench('U', 1, "U", 0.0, 100.0);
  sim::FaultRule vanish;
  vanish.fault = sim::Fault::Vanish;
  vanish.skip = 1 + 32 + 2 + 1;  // identification, user text, the first point, one sample more
  vanish.splitAt = 4;
  instant.AddFault(vanish);
  const CliResult r = Verify(
      {"--point", "U=100", "--point", "U=50", "--samples", "2", "--yes", "--json", Path("r.json")});
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.err.find("the port was lost"), std::string::npos) << r.err;
  const Json j = Json::parse(ReadText(Path("r.json")));
  EXPECT_EQ(j.at("points")[0].at("as_found").at("pass"), true);
  // One sample of the second point came, the other went with the port: no figures.
  EXPECT_EQ(j.at("points")[1].at("as_found").at("measured"), false);
  EXPECT_EQ(j.at("points")[1].at("as_found").at("answered"), 1);
  EXPECT_FALSE(j.at("points")[1].at("as_found").contains("mean"));
}

// Without --yes: before each point the operator is told what to apply and presses Enter (the
// test applies it then); several points on one channel; the calibration asked for.
TEST_F(VerifyTest, AsksBeforeEachPointAndBeforeTheCalibration) {
  Bench('U', 1, "U", -1.0, 0.0);
  // The lines: the two points as found, the warning, the calibration's point, the two as left;
  // the reference each Enter stands for (0: the warning's answer).
  const double applied[] = {50.0, 230.0, 0.0, 230.0, 50.0, 230.0};
  OperatorInput input({"\n", "\n", "y\n", "\n", "\n", "\n"}, [&](int line) {
    if (applied[line] != 0.0) Apply("U", applied[line]);
  });
  CinFrom from(&input);
  const CliResult r =
      Verify({"--point", "U=50", "--point", "U=230", "--samples", "2", "--calibrate"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(input.given, 6);
  EXPECT_NE(r.err.find("as found: apply 50 V to U, then Enter"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("calibration: apply 230 V to U, then Enter"), std::string::npos);
  EXPECT_NE(r.err.find("as left: apply 50 V to U, then Enter"), std::string::npos);
  EXPECT_NE(r.err.find("The instrument will be recalibrated. Go on? [y/N]"), std::string::npos);
  EXPECT_EQ(Calibrations(), std::vector<std::string>{"00 A2 00 73 F9"});
}

TEST_F(VerifyTest, NoAnswerToTheWarningSendsNoCalibration) {
  Bench('U', 1, "U", 2.0, 100.0);
  OperatorInput input({"\n", "\n"});  // Enter, then an empty answer to the warning
  CinFrom from(&input);
  const CliResult r = Verify({"--point", "U=100", "--samples", "1", "--calibrate"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.out.find(",declined,"), std::string::npos) << r.out;
  EXPECT_TRUE(Calibrations().empty());
}

TEST_F(VerifyTest, EndOfInputBeforeAPointStopsTheRun) {
  Bench('U', 1, "U", 0.0, 100.0);
  OperatorInput input({"\n"});
  CinFrom from(&input);
  const CliResult r = Verify({"--point", "U=100", "--point", "U=100", "--samples", "1"});
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("Verification interrupted"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(",not read,"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace k5861::cli::test
