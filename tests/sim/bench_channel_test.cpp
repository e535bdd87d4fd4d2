// The instrument on a bench: an applied value and a gain error per channel, and what the
// calibration commands do to them.
#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"
#include "link/kinds.h"
#include "sim/instrument.h"
#include "sim/request_frames.h"

namespace k5861::sim {
namespace {

RequestBytes CalibrationRequest(std::uint8_t command, std::optional<double> value) {
  RequestBytes r{};
  if (value) {
    EXPECT_TRUE(EncodeValue(*value, r));
  }
  CompleteRequest(r, 0, command);
  return r;
}

// The live reading of `channel` as the program would ask for it; nothing when unanswered.
std::optional<double> Read(Instrument& inst, std::string_view channel) {
  const PollItem* item = FindChannel(static_cast<std::uint8_t>(inst.kind), channel);
  EXPECT_NE(item, nullptr) << channel;
  if (item == nullptr) return std::nullopt;
  const auto reply = inst.Handle(MakeRequest(0, item->command, item->phase), 0.0);
  if (!reply) return std::nullopt;
  return DecodeValue(*reply);
}

// What the wire carries for `x`.
double OnTheWire(double x) { return DecodeValue(MakeValueReply(0, 0, 0, x)); }

TEST(BenchChannelTest, ReadsTheAppliedValueTimesTheGainOnEveryChannelOfEveryKind) {
  for (char kind : {'I', 'U', 'F', 'P', 'Q'}) {
    for (const PollItem& item : MeasurementItems(static_cast<std::uint8_t>(kind))) {
      const std::string channel(ChannelName(item));
      SCOPED_TRACE(std::string(1, kind) + " " + channel);
      Instrument inst = Instrument::Make(kind, 0);
      ASSERT_TRUE(inst.SetApplied(channel, 200.0));
      ASSERT_TRUE(inst.SetGainError(channel, -2.5));
      EXPECT_EQ(Read(inst, channel), OnTheWire(200.0 * 0.975));
      ASSERT_TRUE(inst.SetApplied(channel, 40.0));  // changed while it runs: the gain stays
      EXPECT_EQ(Read(inst, channel), OnTheWire(40.0 * 0.975));
    }
  }
}

TEST(BenchChannelTest, ChannelsTheKindDoesNotMeasureAreRefused) {
  struct Case {
    char kind;
    const char* channel;
  };
  for (const Case c : {Case{'I', "U"}, Case{'I', "Ia"}, Case{'U', "Ua"}, Case{'F', "f"},
                       Case{'P', "F"}, Case{'P', "I"}, Case{'Q', "Ud"}, Case{'Z', "U"}}) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.channel);
    Instrument inst = Instrument::Make(c.kind, 0);
    EXPECT_FALSE(inst.SetApplied(c.channel, 1.0));
    EXPECT_FALSE(inst.SetGainError(c.channel, 1.0));
    EXPECT_TRUE(inst.bench.empty());
  }
}

TEST(BenchChannelTest, ChannelsOffTheBenchKeepTheirReadings) {
  Instrument inst = Instrument::Make('P', 0);
  const double ub = inst.readings.at({'U', 'b'});
  ASSERT_TRUE(inst.SetApplied("Ua", 100.0));
  EXPECT_EQ(Read(inst, "Ub"), OnTheWire(ub));
  EXPECT_EQ(Read(inst, "Ua"), OnTheWire(100.0));
}

// Each case: the commands a calibration at the reference sends, in order (nullopt: no value),
// and whether the channel reads the reference afterwards.
struct CalibrationCase {
  char kind;
  std::uint8_t version;
  const char* channel;
  std::vector<std::pair<std::uint8_t, bool>> commands;  // command, carries the reference
  bool mended;
};

TEST(BenchChannelTest, CalibrationMakesTheChannelReadTheReferenceForWhatIsApplied) {
  const CalibrationCase cases[] = {
      {'I', 1, "I", {{kCmdCalibrateIaHigh, true}}, true},
      {'U', 3, "U", {{kCmdCalibrateUaHigh, true}}, true},
      {'F', 0, "F", {{kCmdCalibrateF, true}}, true},
      {'P', 1, "Ia", {{kCmdCalibrateIa, true}}, true},
      {'P', 1, "Ub", {{kCmdCalibrateUb, true}}, true},
      {'Q', 1, "Ic", {{kCmdCalibrateIc, true}}, true},
      {'Q', 1, "Uc", {{kCmdCalibrateUc, true}}, true},
      // Version 0: the upper mark takes effect with the activation only.
      {'I', 0, "I", {{kCmdCalibrateIaHigh, true}}, false},
      {'I', 0, "I", {{kCmdCalibrateIaHigh, true}, {kCmdActivateCalibrationI, false}}, true},
      {'U', 0, "U", {{kCmdCalibrateUaHigh, true}, {kCmdActivateCalibrationU, false}}, true},
      {'U', 0, "U", {{kCmdActivateCalibrationU, false}}, false},
      {'U', 0, "U", {{kCmdCalibrateUa, true}, {kCmdActivateCalibrationU, false}}, false},
      // Another channel's command leaves this one alone.
      {'P', 1, "Ia", {{kCmdCalibrateIb, true}}, false},
      {'P', 1, "Ua", {{kCmdCalibrateIa, true}}, false},
      {'I', 1, "I", {{kCmdCalibrateUaHigh, true}}, false},
  };
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << c.channel << " v" << int(c.version) << " 0x"
                                    << std::hex << int(c.commands.front().first));
    Instrument inst = Instrument::Make(c.kind, 0, c.version);
    const double applied = 50.0;
    ASSERT_TRUE(inst.SetApplied(c.channel, applied));
    ASSERT_TRUE(inst.SetGainError(c.channel, 3.0));
    const double before = *Read(inst, c.channel);
    for (const auto& [command, withValue] : c.commands)
      EXPECT_FALSE(inst.Handle(CalibrationRequest(
                                   command, withValue ? std::optional(applied) : std::nullopt),
                               0.0)
                       .has_value());
    EXPECT_EQ(inst.calibrations.size(), c.commands.size());
    EXPECT_EQ(Read(inst, c.channel), c.mended ? OnTheWire(applied) : before);
    // Another value applied afterwards reads true too, once mended.
    ASSERT_TRUE(inst.SetApplied(c.channel, 20.0));
    if (c.mended) {
      EXPECT_NEAR(*Read(inst, c.channel), 20.0, 20.0 * 1e-4);
    }
  }
}

TEST(BenchChannelTest, CalibrationWithNothingAppliedLeavesTheGain) {
  Instrument inst = Instrument::Make('F', 0);
  ASSERT_TRUE(inst.SetGainError("F", 1.0));
  inst.Handle(CalibrationRequest(kCmdCalibrateF, 50.0), 0.0);
  ASSERT_TRUE(inst.SetApplied("F", 50.0));
  EXPECT_EQ(Read(inst, "F"), OnTheWire(50.0 * 1.01));
}

}  // namespace
}  // namespace k5861::sim
