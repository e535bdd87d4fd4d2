// The verification run against the simulator's bench: the figures, the verdict, the calibration
// of the failed points with the kind's own commands, and what an instrument falling silent
// leaves in the record.
#include "verification/verification.h"

#include <gtest/gtest.h>

#include <cmath>

#include "link/commands.h"
#include "verification_fixture.h"

namespace k5861::verification::test {
namespace {

TEST(ParsePointTest, TakesChannelEqualsANonZeroNumber) {
  struct Case {
    const char* text;
    bool ok;
    const char* channel;
    double reference;
  };
  const Case cases[] = {
      {"Ua=230", true, "Ua", 230.0}, {"F=49.5", true, "F", 49.5}, {"I=-5", true, "I", -5.0},
      {"U=0", false, "", 0},         {"U=", false, "", 0},        {"=5", false, "", 0},
      {"U", false, "", 0},           {"U=5 V", false, "", 0},     {"U=inf", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto point = ParsePoint(c.text);
    ASSERT_EQ(point.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(point->channel, c.channel);
    EXPECT_EQ(point->reference, c.reference);
  }
}

TEST(SummariseTest, KnownVectors) {
  struct Case {
    std::vector<double> values;
    double reference, tolerance;
    Figures expected;
  };
  const Case cases[] = {
      // Sample standard deviation (n - 1): of 1, 2, 3, 4 it is sqrt(5/3).
      {{1, 2, 3, 4}, 2.5, 0.5, {2.5, 1, 4, std::sqrt(5.0 / 3.0), 0.0, true}},
      {{231.15}, 230, 0.5, {231.15, 231.15, 231.15, 0.0, 0.5, true}},
      {{231.2, 231.2}, 230, 0.5, {231.2, 231.2, 231.2, 0.0, 0.52173913043478, false}},
      {{-4.9, -5.1}, -5, 1, {-5.0, -5.1, -4.9, std::sqrt(0.02), 0.0, true}},
      // The error is of the reference's size: -5.5 read for -5 is 10 % too large a magnitude
      // the wrong way, so -10 %.
      {{-5.5}, -5, 1, {-5.5, -5.5, -5.5, 0.0, -10.0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.front());
    const Figures f = Summarise(c.values, c.reference, c.tolerance);
    EXPECT_NEAR(f.mean, c.expected.mean, 1e-12);
    EXPECT_EQ(f.min, c.expected.min);
    EXPECT_EQ(f.max, c.expected.max);
    EXPECT_NEAR(f.stdev, c.expected.stdev, 1e-12);
    EXPECT_NEAR(f.errorPercent, c.expected.errorPercent, 1e-9);
    EXPECT_EQ(f.pass, c.expected.pass);
  }
}

TEST_F(VerificationTest, ChannelInToleranceIsReadNTimesAndPassesWithoutCalibration) {
  Start('P', 1, {{"Ua", 0.2}});
  Points({{"Ua", 230.0}});
  record.options.samples = 4;
  record.options.calibrate = true;
  RunIt();

  ASSERT_TRUE(record.points[0].asFound.has_value());
  const Measurement& m = *record.points[0].asFound;
  EXPECT_EQ(m.values.size(), 4u);
  ASSERT_TRUE(m.figures.has_value());
  EXPECT_NEAR(m.figures->errorPercent, 0.2, 0.01);
  EXPECT_TRUE(m.figures->pass);
  EXPECT_FALSE(record.points[0].asLeft.has_value());
  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::NotAsked);
  EXPECT_FALSE(record.calibrated);
  EXPECT_TRUE(record.Passed());
  EXPECT_EQ(prompt.warnings, 0);
  // The poll's own request: phase a in d0, four times, nothing else after the identification.
  EXPECT_EQ(Wire(), std::vector<std::string>(4, "00 55 61 00 00"));
  EXPECT_EQ(prompt.progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

// Each kind and version: a channel 2 % off fails as found; the kind's calibration commands
// (with the reference as their value where they carry one) mend it, and it passes as left.
TEST_F(VerificationTest, OutOfToleranceIsMendedByTheKindsCalibration) {
  struct Case {
    char kind;
    std::uint8_t version;
    const char* channel;
    double reference;
    std::vector<std::uint8_t> commands;
  };
  const Case cases[] = {
      {'I', 1, "I", 5.0, {kCmdCalibrateIaHigh}},
      {'I', 0, "I", 5.0, {kCmdCalibrateIaHigh, kCmdActivateCalibrationI}},
      {'U', 2, "U", 100.0, {kCmdCalibrateUaHigh}},
      {'U', 0, "U", 100.0, {kCmdCalibrateUaHigh, kCmdActivateCalibrationU}},
      {'F', 1, "F", 50.0, {kCmdCalibrateF}},
      {'P', 1, "Ia", 5.0, {kCmdCalibrateIa}},
      {'P', 1, "Ub", 230.0, {kCmdCalibrateUb}},
      {'Q', 1, "Ic", 1.0, {kCmdCalibrateIc}},
      {'Q', 0, "Uc", 57.7, {kCmdCalibrateUc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " v" << int(c.version) << " " << c.channel);
    Reset();
    Start(c.kind, c.version, {{c.channel, 2.0}});
    Points({{c.channel, c.reference}});
    record.options.samples = 3;
    record.options.calibrate = true;
    RunIt();

    const PointResult& p = record.points[0];
    ASSERT_TRUE(p.asFound && p.asFound->figures);
    EXPECT_NEAR(p.asFound->figures->errorPercent, 2.0, 0.02);
    EXPECT_FALSE(p.asFound->Passed());
    EXPECT_EQ(p.calibration, CalibrationOutcome::Sent);
    EXPECT_EQ(p.commands, c.commands);
    EXPECT_EQ(prompt.warnings, 1);
    ASSERT_TRUE(p.asLeft && p.asLeft->figures);
    EXPECT_NEAR(p.asLeft->figures->errorPercent, 0.0, 0.02);
    EXPECT_TRUE(p.asLeft->Passed());
    EXPECT_TRUE(record.calibrated);
    EXPECT_TRUE(record.Passed());
    // What the instrument was told: the reference, with every command that carries a value.
    const auto calibrations = line.Instruments().at(0).calibrations;
    ASSERT_EQ(calibrations.size(), c.commands.size());
    for (std::size_t i = 0; i < calibrations.size(); ++i) {
      EXPECT_EQ(calibrations[i].command, c.commands[i]);
      const bool activation =
          c.commands[i] == kCmdActivateCalibrationI || c.commands[i] == kCmdActivateCalibrationU;
      ASSERT_EQ(calibrations[i].value.has_value(), !activation);
      if (!activation) {
        EXPECT_NEAR(*calibrations[i].value, c.reference, c.reference * 1e-4);
      }
    }
    EXPECT_EQ(writePauses, static_cast<int>(c.commands.size()));
    // The operator applied the reference before each stage's reading and before calibrating.
    ASSERT_EQ(prompt.asked.size(), 3u);
    EXPECT_EQ(prompt.asked[0].stage, Stage::AsFound);
    EXPECT_EQ(prompt.asked[1].stage, Stage::Calibration);
    EXPECT_EQ(prompt.asked[2].stage, Stage::AsLeft);
  }
}

TEST_F(VerificationTest, CalibrationTheInstrumentIgnoresLeavesTheChannelFailing) {
  Start('U', 1, {{"U", 1.5}});
  sim::FaultRule ignore;
  ignore.fault = sim::Fault::IgnoreRequest;
  ignore.command = kCmdCalibrateUaHigh;
  ignore.count = -1;
  line.AddFault(ignore);
  Points({{"U", 100.0}});
  record.options.samples = 2;
  record.options.calibrate = true;
  RunIt();

  const PointResult& p = record.points[0];
  EXPECT_EQ(p.calibration, CalibrationOutcome::Sent);
  ASSERT_TRUE(p.asLeft && p.asLeft->figures);
  EXPECT_NEAR(p.asLeft->figures->errorPercent, 1.5, 0.02);
  EXPECT_FALSE(p.Passed());
  EXPECT_TRUE(record.calibrated);
  EXPECT_FALSE(record.Passed());
}

TEST_F(VerificationTest, SeveralPointsOnOneChannelAreCalibratedOnceAtTheLargestReference) {
  Start('U', 1, {{"U", -1.0}});
  Points({{"U", 50.0}, {"U", 230.0}, {"U", 100.0}});
  record.options.samples = 2;
  record.options.calibrate = true;
  RunIt();

  for (const PointResult& p : record.points) {
    SCOPED_TRACE(p.point.reference);
    ASSERT_TRUE(p.asFound && p.asFound->figures);
    // Each point read with its own reference applied: the same error at each.
    EXPECT_NEAR(p.asFound->figures->mean, p.point.reference * 0.99, p.point.reference * 1e-4);
    ASSERT_TRUE(p.asLeft && p.asLeft->figures);
    EXPECT_TRUE(p.asLeft->Passed());
  }
  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::OtherPoint);
  EXPECT_EQ(record.points[1].calibration, CalibrationOutcome::Sent);
  EXPECT_EQ(record.points[2].calibration, CalibrationOutcome::OtherPoint);
  const auto calibrations = line.Instruments().at(0).calibrations;
  ASSERT_EQ(calibrations.size(), 1u);
  EXPECT_NEAR(*calibrations[0].value, 230.0, 0.01);
  EXPECT_TRUE(record.Passed());
}

TEST_F(VerificationTest, PowerChannelHasNoCalibrationAndTheVoltageBesideItIsMended) {
  Start('P', 1, {{"Pa", 3.0}, {"Ua", 3.0}});
  Points({{"Pa", 300.0}, {"Ua", 230.0}});
  record.options.samples = 1;
  record.options.calibrate = true;
  RunIt();

  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::NoCommand);
  EXPECT_EQ(record.points[1].calibration, CalibrationOutcome::Sent);
  ASSERT_TRUE(record.points[0].asLeft.has_value());
  EXPECT_FALSE(record.points[0].Passed());
  EXPECT_TRUE(record.points[1].Passed());
  EXPECT_FALSE(record.Passed());
}

TEST_F(VerificationTest, DeclinedWarningSendsNothingAndReadsNothingAgain) {
  Start('F', 1, {{"F", 1.0}});
  Points({{"F", 50.0}});
  record.options.samples = 2;
  record.options.calibrate = true;
  prompt.confirm = false;
  RunIt();

  EXPECT_EQ(prompt.warnings, 1);
  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::Declined);
  EXPECT_FALSE(record.points[0].asLeft.has_value());
  EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());
  EXPECT_FALSE(record.calibrated);
  EXPECT_FALSE(record.Passed());
}

TEST_F(VerificationTest, WithoutCalibrateAFailedPointStaysAsFound) {
  Start('I', 0, {{"I", 2.0}});
  Points({{"I", 5.0}});
  record.options.samples = 2;
  RunIt();
  EXPECT_EQ(prompt.warnings, 0);
  EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());
  EXPECT_FALSE(record.Passed());
}

// The instrument falls silent before the second point: the first keeps its figures, the second
// has none (no sample answered), the third was never read, and nothing was calibrated.
TEST_F(VerificationTest, SilentInstrumentHalfwayLeavesTheRestNotMeasured) {
  Start('P', 1, {{"Ia", 2.0}});
  Points({{"Ia", 5.0}, {"Ib", 5.0}, {"Ic", 5.0}});
  record.options.samples = 3;
  record.options.calibrate = true;
  prompt.beforeApply = [this](int question, const Point&, Stage) {
    if (question != 1) return;
    sim::FaultRule silent;
    silent.fault = sim::Fault::Silent;
    silent.count = -1;
    line.AddFault(silent);
  };
  RunIt();

  EXPECT_TRUE(record.silent);
  ASSERT_TRUE(record.points[0].asFound && record.points[0].asFound->figures);
  ASSERT_TRUE(record.points[1].asFound.has_value());
  EXPECT_TRUE(record.points[1].asFound->values.empty());
  EXPECT_FALSE(record.points[1].asFound->Measured());
  EXPECT_FALSE(record.points[2].asFound.has_value());
  EXPECT_EQ(prompt.warnings, 0);
  EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());
  EXPECT_FALSE(record.Passed());
}

// One sample of three unanswered: the point has no figures (none are made of the two that came),
// and the run goes on to the next point.
TEST_F(VerificationTest, PointWithAMissingSampleHasNoFigures) {
  Start('U', 1, {});
  sim::FaultRule once;
  once.fault = sim::Fault::BadChecksum;
  once.skip = 1;
  once.count = 1;
  line.AddFault(once);
  Points({{"U", 100.0}, {"U", 200.0}});
  record.options.samples = 3;
  RunIt();

  ASSERT_TRUE(record.points[0].asFound.has_value());
  EXPECT_EQ(record.points[0].asFound->values.size(), 2u);
  EXPECT_FALSE(record.points[0].asFound->figures.has_value());
  ASSERT_TRUE(record.points[1].asFound && record.points[1].asFound->figures);
  EXPECT_TRUE(record.points[1].Passed());
  EXPECT_FALSE(record.silent);
  EXPECT_FALSE(record.Passed());
}

TEST_F(VerificationTest, OperatorWhoDoesNotApplyTheReferenceEndsTheRun) {
  Start('U', 1, {});
  Points({{"U", 100.0}, {"U", 200.0}});
  record.options.samples = 1;
  prompt.refuseAt = 1;
  RunIt();
  EXPECT_TRUE(record.stopped);
  EXPECT_TRUE(record.points[0].asFound.has_value());
  EXPECT_FALSE(record.points[1].asFound.has_value());
  EXPECT_FALSE(record.Passed());
}

// The calibration asked for after a run as found (the window's "Калибровать"): the failed point
// is mended and every point read again; the readings as found stay as they were read. Asked
// again, it replaces what the first one left; after a silent instrument it sends nothing.
TEST_F(VerificationTest, CalibrationAfterTheRunMendsTheFailedPointsAndKeepsTheFound) {
  Start('P', 1, {{"Ua", 2.0}});
  Points({{"Ua", 230.0}, {"Ia", 5.0}});
  record.options.samples = 2;
  RunIt();
  ASSERT_TRUE(record.points[0].asFound && record.points[0].asFound->figures);
  const double foundMean = record.points[0].asFound->figures->mean;
  EXPECT_FALSE(record.points[0].asFound->Passed());
  EXPECT_FALSE(record.points[0].asLeft.has_value());
  EXPECT_TRUE(line.Instruments().at(0).calibrations.empty());

  CalibrateAndReadAgain(*link, record, prompt);
  EXPECT_TRUE(record.options.calibrate);
  EXPECT_TRUE(record.calibrated);
  EXPECT_EQ(prompt.warnings, 1);
  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::Sent);
  EXPECT_EQ(record.points[0].commands, std::vector<std::uint8_t>{kCmdCalibrateUa});
  EXPECT_EQ(record.points[1].calibration, CalibrationOutcome::NotAsked);
  EXPECT_DOUBLE_EQ(record.points[0].asFound->figures->mean, foundMean);
  ASSERT_TRUE(record.points[0].asLeft && record.points[0].asLeft->figures);
  EXPECT_TRUE(record.points[0].asLeft->Passed());
  ASSERT_TRUE(record.points[1].asLeft.has_value());
  EXPECT_TRUE(record.Passed());

  // Declined the second time: nothing of the first calibration is left in the record.
  prompt.confirm = false;
  CalibrateAndReadAgain(*link, record, prompt);
  EXPECT_FALSE(record.calibrated);
  EXPECT_EQ(record.points[0].calibration, CalibrationOutcome::Declined);
  EXPECT_TRUE(record.points[0].commands.empty());
  EXPECT_FALSE(record.points[0].asLeft.has_value());
  EXPECT_EQ(line.Instruments().at(0).calibrations.size(), 1u);

  record.silent = true;
  prompt.confirm = true;
  const int warnings = prompt.warnings;
  CalibrateAndReadAgain(*link, record, prompt);
  EXPECT_EQ(prompt.warnings, warnings);
  EXPECT_EQ(line.Instruments().at(0).calibrations.size(), 1u);
  EXPECT_FALSE(record.Passed());
}

TEST(CalibrationForTest, RowsOfTheCalibrationTableWithTheReference) {
  struct Case {
    char kind;
    std::uint8_t version;
    const char* channel;
    std::vector<std::uint8_t> commands;
  };
  const Case cases[] = {
      {'P', 1, "Pa", {}},
      {'Q', 1, "Q", {}},
      {'P', 1, "Uc", {kCmdCalibrateUc}},
      {'I', 0, "I", {kCmdCalibrateIaHigh, kCmdActivateCalibrationI}},
      {'I', 7, "I", {kCmdCalibrateIaHigh}},
      {'U', 1, "Ua", {}},
      {'Z', 1, "U", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << int(c.version) << c.channel);
    const auto steps =
        CalibrationFor(static_cast<std::uint8_t>(c.kind), c.version, c.channel, 42.0);
    std::vector<std::uint8_t> commands;
    for (const auto& step : steps) {
      commands.push_back(step.command);
      const bool carries = step.input != service::CalibrationInput::None;
      EXPECT_EQ(step.value.has_value(), carries);
      if (carries) {
        EXPECT_EQ(*step.value, 42.0);
      }
    }
    EXPECT_EQ(commands, c.commands);
  }
}

}  // namespace
}  // namespace k5861::verification::test
