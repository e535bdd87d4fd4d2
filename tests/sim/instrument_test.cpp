// The instrument model on its own: what it answers to each request and what the writes change.
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <cmath>

#include "link/commands.h"
#include "sim/request_frames.h"

namespace k5861::sim {
namespace {

// The value goes into the data bytes before CompleteRequest finishes the frame around them; in the
// other order the checksum would not match the value. The expectation does not stop the test, so a
// value that cannot be encoded still gives a frame back but marks the test as failed.
RequestBytes ValueRequest(std::uint8_t address, std::uint8_t command, double value) {
  RequestBytes r{};
  EXPECT_TRUE(EncodeValue(value, r));
  CompleteRequest(r, address, command);
  return r;
}

// The value an instrument would send for `x`, as the program decodes it.
double OnTheWire(double x) { return DecodeValue(MakeValueReply(0, 0, 0, x)); }

TEST(MakeReplyTest, LaysOutTheFrameWithTheChecksumOverBytesOneToSeven) {
  // 230.0 travels as mantissa 0x7300 (29440), low byte first, with exponent 0xF9, which is -7:
  // 29440 / 128 = 230. Bytes one to seven add up to 0x1C2, and the checksum keeps the low byte,
  // 0xC2.
  const ReplyBytes reply = MakeValueReply(0x01, 0x55, 0x0000, 230.0);
  const ReplyBytes expected{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC2, 0x16};
  EXPECT_EQ(reply, expected);

  // Large bytes push the sum far past one byte: five times 0xFF plus 0xCD plus 0xAB is 0x673, so
  // the carry has to be dropped for the checksum to hold.
  const ReplyBytes raw = MakeReply(0xFF, 0xFF, 0xABCD, 0xFF, 0xFF, 0xFF);
  EXPECT_EQ(raw[kRepStatusLow], 0xCD);
  EXPECT_EQ(raw[kRepStatusHigh], 0xAB);
  EXPECT_TRUE(ReplyChecksumOk(raw));
}

TEST(InstrumentTest, IdentificationGivesKindVersionTextCharacterAndStatus) {
  // 'Z' stands for a kind the model has no quantities for. It must still identify itself, although
  // it stays silent to the other reads tried on it below.
  for (char kind : {'I', 'U', 'F', 'P', 'Q', 'Z'}) {
    SCOPED_TRACE(kind);
    Instrument inst = Instrument::Make(kind, 7, 42);
    inst.status = 0x1234;
    inst.SetUserText("AB");
    for (std::uint8_t pos : {0, 1, 2, 33}) {  // 33 wraps to position 1
      const auto reply = inst.Handle(MakeRequest(7, kCmdReadInfo, pos), 0.0);
      ASSERT_TRUE(reply.has_value());
      EXPECT_TRUE(ReplyChecksumOk(*reply));
      EXPECT_EQ((*reply)[1], 7);
      EXPECT_EQ((*reply)[kRepMantissaHigh], static_cast<std::uint8_t>(kind));
      EXPECT_EQ((*reply)[kRepExponent], 42);
      EXPECT_EQ(StatusWord(*reply), 0x1234);
      // One request fetches one character of the text. Position 2 lies past "AB" and so reads the
      // padding.
      EXPECT_EQ((*reply)[kRepMantissaLow], inst.userText[pos & 31]);
    }
  }
}

// Which reads each kind answers. A kind that lacks the quantity (or the phase) stays silent.
TEST(InstrumentTest, AnswersExactlyTheReadsItsKindHas) {
  // The meaning of `d0` depends on the command: a phase letter, '_' for the total, or a channel
  // number for ADC samples.
  struct Case {
    char kind;
    std::uint8_t command;
    std::uint8_t d0;
    bool answers;
  };
  // Single-quantity kinds ignore the phase byte, so 'I' answers even to 0x1F. 'P' and 'Q' need a
  // phase they hold: '_' exists for power but not for current. ADC channels run from 1 to 7, so 0
  // and 8 get no answer.
  const Case cases[] = {
      {'I', kCmdReadCurrent, 0x1F, true},      {'I', kCmdReadVoltage, 0, false},
      {'I', kCmdReadFrequency, 0, false},      {'I', kCmdReadActivePower, 'a', false},
      {'I', kCmdReadCutCurrent, 0, true},      {'I', kCmdReadCutVoltage, 0, false},
      {'U', kCmdReadVoltage, 'a', true},       {'U', kCmdReadCurrent, 0, false},
      {'U', kCmdReadCutVoltage, 0, true},      {'F', kCmdReadFrequency, 0, true},
      {'F', kCmdReadCutFrequency, 0, true},    {'F', kCmdReadCurrent, 0, false},
      {'P', kCmdReadCurrent, 'c', true},       {'P', kCmdReadCurrent, '_', false},
      {'P', kCmdReadCurrent, 0, false},        {'P', kCmdReadVoltage, 'b', true},
      {'P', kCmdReadActivePower, '_', true},   {'P', kCmdReadReactivePower, 'a', true},
      {'P', kCmdReadFrequency, 0, false},      {'P', kCmdReadCutReactivePower, '_', true},
      {'Q', kCmdReadReactivePower, '_', true}, {'Q', kCmdReadCutCurrent, 'b', true},
      {'Q', kCmdReadCutFrequency, 0, false},   {'P', kCmdReadParam3, 0, true},
      {'I', kCmdReadAdcSample, 1, true},       {'I', kCmdReadAdcSample, 0, false},
      {'P', kCmdReadAdcSample, 8, false},      {'P', 0x30, 0, false},
      {'Z', kCmdReadCurrent, 'a', false},      {'Z', kCmdReadParam1, 0, false},
      {'Z', kCmdReadAdcSample, 1, false},      {'Z', kCmdReadCutCurrent, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.kind << " cmd 0x" << std::hex << int(c.command) << " d0 0x" << int(c.d0));
    // Each row gets a new instrument, so no row depends on another. It also means that the cut
    // reads are answered before a cut has been recorded.
    Instrument inst = Instrument::Make(c.kind, 3);
    const auto reply = inst.Handle(MakeRequest(3, c.command, c.d0), 0.0);
    EXPECT_EQ(reply.has_value(), c.answers);
    if (reply) {
      EXPECT_TRUE(ReplyChecksumOk(*reply));
      // The reply repeats the command at the same byte position as the request, which is why a
      // request index serves here.
      EXPECT_EQ((*reply)[kReqCommand], c.command);
    }
  }
}

TEST(InstrumentTest, LiveReadsReturnTheReadingOfTheRequestedPhase) {
  Instrument inst = Instrument::Make('P', 1);
  // Readings are keyed by quantity and phase. The values set here fit the wire format exactly, so
  // the decoded replies can be compared without allowing for rounding.
  inst.readings[{'I', 'a'}] = 1.5;
  inst.readings[{'I', 'b'}] = 2.5;
  inst.readings[{'U', 'c'}] = 231.0;
  inst.status = 0x00AB;
  const struct {
    std::uint8_t command, d0;
    double expected;
  } cases[] = {
      {kCmdReadCurrent, 'a', 1.5}, {kCmdReadCurrent, 'b', 2.5}, {kCmdReadVoltage, 'c', 231.0}};
  for (const auto& c : cases) {
    const auto reply = inst.Handle(MakeRequest(1, c.command, c.d0), 0.0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_DOUBLE_EQ(DecodeValue(*reply), c.expected);
    EXPECT_EQ(StatusWord(*reply), 0x00AB);
  }
}

TEST(InstrumentTest, DefaultsArePlausibleForEveryKind) {
  const Instrument p = Instrument::Make('P');
  double sum = 0;
  for (char ph : {'a', 'b', 'c'}) sum += p.readings.at({'P', ph});
  // '_' holds the total of the three phases. Calibration has to keep this sum true as well, which
  // a later test checks.
  EXPECT_NEAR(p.readings.at({'P', '_'}), sum, 1e-9);
  EXPECT_DOUBLE_EQ(p.readings.at({'U', 'a'}), 230.0);
  EXPECT_DOUBLE_EQ(p.params[0], 100.0);
  EXPECT_DOUBLE_EQ(p.params[1], 5.0);
  EXPECT_FALSE(p.drift);
  // The text always fills 32 characters: 13 are visible and the rest are spaces.
  EXPECT_EQ(p.UserTextUtf8(), "Цех 3, ввод 1                   ");
  ASSERT_EQ(p.adcSamples.size(), 7u);
  EXPECT_EQ(p.adcSamples.at(1).size(), 64u);

  for (char kind : {'I', 'U', 'F'}) {
    SCOPED_TRACE(kind);
    const Instrument inst = Instrument::Make(kind);
    // Kinds with one quantity keep it under phase 0. The assertion also guards the lookups below,
    // since at() throws on a missing key.
    ASSERT_EQ(inst.readings.count({kind, 0}), 1u);
    EXPECT_LT(inst.params[1], inst.params[2]);  // lower setpoint below the upper one
    EXPECT_LT(inst.params[1], inst.readings.at({kind, 0}));
    EXPECT_GT(inst.params[2], inst.readings.at({kind, 0}));
  }
}

TEST(InstrumentTest, ParamWritesDecodeTheValueAndTheReadsReturnIt) {
  Instrument inst = Instrument::Make('U', 2);
  const struct {
    std::uint8_t write, read;
    double value;
  } cases[] = {{kCmdWriteParam1, kCmdReadParam1, 100.0},
               {kCmdWriteParam2, kCmdReadParam2, 0.3},
               {kCmdWriteParam3, kCmdReadParam3, -2.5},
               {kCmdWriteParam3, kCmdReadParam3, 50000.0}};
  // The rows share one instrument, so the second write of parameter 3 also shows that a new value
  // replaces the old one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_FALSE(inst.Handle(ValueRequest(2, c.write, c.value), 0.0).has_value());
    // The index works because the three write commands have consecutive codes. The comparison is
    // with the value after a trip over the wire, because 0.3 has no exact form with a 16-bit
    // mantissa, while 50000 fits as 25000 times 2.
    EXPECT_DOUBLE_EQ(inst.params[c.write - kCmdWriteParam1], OnTheWire(c.value));
    const auto reply = inst.Handle(MakeRequest(2, c.read), 0.0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_DOUBLE_EQ(DecodeValue(*reply), OnTheWire(c.value));
  }
}

TEST(InstrumentTest, UserTextIsHeldInCodePage866AndWrittenCharacterByCharacter) {
  Instrument inst = Instrument::Make('I', 0);
  inst.SetUserText("Ввод");
  // Each Cyrillic letter takes two bytes in the UTF-8 source but one in the stored text, so
  // indexes here count characters.
  EXPECT_EQ(inst.userText[0], 0x82);  // 'В' in code page 866
  EXPECT_EQ(inst.userText[1], 0xA2);  // 'в'
  EXPECT_EQ(inst.userText[31], ' ');

  inst.SetUserText(std::string(40, 'x'));  // cut at 32
  EXPECT_EQ(inst.UserTextUtf8(), std::string(32, 'x'));

  // The first data byte is the position and the second is the character code, stored as it comes
  // without conversion.
  EXPECT_FALSE(inst.Handle(MakeRequest(0, kCmdWriteTextChar, 5, 0x9F), 0.0).has_value());
  const auto reply = inst.Handle(MakeRequest(0, kCmdReadInfo, 5), 0.0);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ((*reply)[kRepMantissaLow], 0x9F);  // 'Я'
  EXPECT_EQ(inst.UserTextUtf8().substr(0, 5), "xxxxx");
  // Two bytes are taken for one character because the text is back in UTF-8 here. The five letters
  // before it take one byte each, so it starts at offset 5.
  EXPECT_EQ(inst.UserTextUtf8().substr(5, 2), "Я");
}

TEST(InstrumentTest, RecordedCutHoldsTheLiveReadingsAndShowsItsNumberInByteThree) {
  Instrument inst = Instrument::Make('P', 4);
  inst.status = 0x5555;
  inst.readings[{'I', 'b'}] = 3.25;
  // The request goes to the common cut address and not to the instrument's own address 4. The cut
  // number comes low byte first: 0x07, 0x01 gives 0x0107. No reply may follow, since on a shared
  // line every instrument takes this request.
  EXPECT_FALSE(
      inst.Handle(MakeRequest(kRecordCutAddress, kCmdRecordCut, 0x07, 0x01), 0.0).has_value());
  EXPECT_EQ(inst.cutNumber, 0x0107);
  EXPECT_EQ(inst.cutReadings, inst.readings);

  inst.readings[{'I', 'b'}] = 9.0;  // live moves on; the cut keeps what it stored
  const auto cut = inst.Handle(MakeRequest(4, kCmdReadCutCurrent, 'b'), 0.0);
  ASSERT_TRUE(cut.has_value());
  EXPECT_DOUBLE_EQ(DecodeValue(*cut), 3.25);
  // A cut reply carries the cut number where a live reply carries the status word, so 0x5555 must
  // not show up here.
  EXPECT_EQ((*cut)[kRepStatusLow], 0x07);
  EXPECT_EQ((*cut)[kRepStatusHigh], 0x01);

  const auto live = inst.Handle(MakeRequest(4, kCmdReadCurrent, 'b'), 0.0);
  ASSERT_TRUE(live.has_value());
  EXPECT_DOUBLE_EQ(DecodeValue(*live), 9.0);
  EXPECT_EQ(StatusWord(*live), 0x5555);
}

TEST(InstrumentTest, CalibrationIsLoggedAndMovesTheReadingToTheReference) {
  struct Case {
    char kind;
    std::uint8_t command;
    ReadingKey key;
  };
  // On three-phase kinds the command picks the phase. On single-quantity kinds the same command,
  // or its high variant, acts on the one reading under phase 0.
  const Case cases[] = {
      {'P', kCmdCalibrateUa, {'U', 'a'}}, {'P', kCmdCalibrateIb, {'I', 'b'}},
      {'Q', kCmdCalibrateUc, {'U', 'c'}}, {'U', kCmdCalibrateUaHigh, {'U', 0}},
      {'U', kCmdCalibrateUa, {'U', 0}},   {'I', kCmdCalibrateIaHigh, {'I', 0}},
      {'F', kCmdCalibrateF, {'F', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " 0x" << std::hex << int(c.command));
    Instrument inst = Instrument::Make(c.kind, 0);
    // The reference is 5% above the default, so a calibration that was logged but not applied
    // would fail the last check.
    const double reference = inst.readings.at(c.key) * 1.05;
    EXPECT_FALSE(inst.Handle(ValueRequest(0, c.command, reference), 0.0).has_value());
    ASSERT_EQ(inst.calibrations.size(), 1u);
    EXPECT_EQ(inst.calibrations[0].command, c.command);
    ASSERT_TRUE(inst.calibrations[0].value.has_value());
    EXPECT_DOUBLE_EQ(*inst.calibrations[0].value, OnTheWire(reference));
    EXPECT_DOUBLE_EQ(inst.readings.at(c.key), OnTheWire(reference));
  }
}

TEST(InstrumentTest, CalibratedVoltageScalesThatPhasesPowerAndTheTotal) {
  Instrument inst = Instrument::Make('P', 0);
  const double pa = inst.readings.at({'P', 'a'});
  const double ua = inst.readings.at({'U', 'a'});
  // Power is proportional to voltage, so doubling the voltage of phase a must double that phase's
  // power. The total then has to be formed again from the phases.
  inst.Handle(ValueRequest(0, kCmdCalibrateUa, ua * 2), 0.0);
  EXPECT_NEAR(inst.readings.at({'P', 'a'}), pa * 2, 1e-6 * pa);
  double sum = 0;
  for (char ph : {'a', 'b', 'c'}) sum += inst.readings.at({'P', ph});
  EXPECT_NEAR(inst.readings.at({'P', '_'}), sum, 1e-9);
}

TEST(InstrumentTest, ActivationCommandsAreLoggedWithoutAValue) {
  Instrument inst = Instrument::Make('U', 0, 0);
  const auto before = inst.readings;
  // The data bytes are filled in to show that an activation command does not take them for a
  // reference value.
  inst.Handle(MakeRequest(0, kCmdActivateCalibrationU, 0x12, 0x34, 0x56), 0.0);
  inst.Handle(MakeRequest(0, kCmdActivateCalibrationI), 0.0);
  ASSERT_EQ(inst.calibrations.size(), 2u);
  EXPECT_EQ(inst.calibrations[0].command, kCmdActivateCalibrationU);
  EXPECT_FALSE(inst.calibrations[0].value.has_value());
  EXPECT_EQ(inst.calibrations[1].command, kCmdActivateCalibrationI);
  EXPECT_FALSE(inst.calibrations[1].value.has_value());
  EXPECT_EQ(inst.readings, before);
}

TEST(InstrumentTest, AdcSamplesComeCyclicallyAsSignedWords) {
  Instrument inst = Instrument::Make('Q', 0);
  // The samples include both ends of the signed 16-bit range, so a lost sign or a clipped value
  // would show.
  inst.adcSamples[3] = {-2, 32767, -32768};
  // `adcNext` holds the position of the next sample to send. Setting it with the new samples fixes
  // where the sequence starts; five reads of three samples then wrap back to -2.
  inst.adcNext[3] = 0;
  const std::int16_t expected[] = {-2, 32767, -32768, -2, 32767};
  for (std::int16_t sample : expected) {
    const auto reply = inst.Handle(MakeRequest(0, kCmdReadAdcSample, 3), 0.0);
    ASSERT_TRUE(reply.has_value());
    // A sample is the raw mantissa, so it is not decoded as a value with an exponent.
    EXPECT_EQ(ReplyMantissa(*reply), sample);
  }
  // The default samples are a sine whose amplitude grows with the channel.
  const auto peak = [&](int channel) {
    int m = 0;
    // The sample is widened to int before abs, since the magnitude of -32768 does not fit in 16
    // bits.
    for (auto s : inst.adcSamples.at(channel)) m = std::max(m, std::abs(int{s}));
    return m;
  };
  EXPECT_LT(peak(1), peak(7));
}

TEST(InstrumentTest, AddressAndBaudWritesTakeEffect) {
  Instrument inst = Instrument::Make('P', 17);
  // The write is sent to the old address, and requests after it use the new one. The reply below
  // must carry 18 too.
  EXPECT_FALSE(inst.Handle(MakeRequest(17, kCmdWriteAddress, 18), 0.0).has_value());
  EXPECT_EQ(inst.address, 18);
  const auto reply = inst.Handle(MakeRequest(18, kCmdReadInfo), 0.0);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ((*reply)[1], 18);

  inst.Handle(MakeRequest(18, kCmdWriteBaudRate, 8), 0.0);
  EXPECT_EQ(inst.baudIndex, 8);
  inst.Handle(MakeRequest(18, kCmdWriteBaudRate, 9), 0.0);  // no such rate: kept
  EXPECT_EQ(inst.baudIndex, 8);
}

TEST(InstrumentTest, UnknownKindAcceptsWrites) {
  Instrument inst = Instrument::Make('Z', 5);
  inst.Handle(ValueRequest(5, kCmdWriteParam2, 12.0), 0.0);
  inst.Handle(MakeRequest(5, kCmdWriteTextChar, 0, 'W'), 0.0);
  inst.Handle(MakeRequest(5, kCmdWriteAddress, 6), 0.0);
  // The fields are checked directly because this kind does not answer parameter reads.
  EXPECT_DOUBLE_EQ(inst.params[1], 12.0);
  EXPECT_EQ(inst.userText[0], 'W');
  EXPECT_EQ(inst.address, 6);
}

TEST(InstrumentTest, DriftMovesLiveReadingsSlightlyOnlyWhenEnabled) {
  Instrument inst = Instrument::Make('F', 0);
  const double base = inst.readings.at({'F', 0});
  auto read = [&](double t) {
    // The time is passed in by the caller, so the test can step through it without waiting. The
    // reply is used unchecked, which relies on 'F' answering frequency reads.
    return DecodeValue(*inst.Handle(MakeRequest(0, kCmdReadFrequency), t));
  };
  EXPECT_EQ(read(0.0), read(5.0));
  inst.drift = true;
  bool moved = false;
  for (double t = 0; t < 20; t += 1.0) {
    EXPECT_NEAR(read(t), base, base * 0.01);
    // The result is gathered over all the steps because a drifting reading may pass through its
    // starting value again at some of them.
    moved = moved || std::fabs(read(t) - read(0.0)) > 1e-3;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace k5861::sim
