// Frames, checksum and the real-value codec.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "link/commands.h"
#include "link/frame.h"

namespace k5861 {
namespace {

// Checks the wire format in both directions: tables of worked values and frames fix the exact
// bytes, and a random sweep bounds the rounding error. This helper puts three value bytes into a
// zeroed reply for the decoder. It leaves the checksum byte at zero, so its replies are for
// decoding and not for checksum tests.
ReplyBytes ReplyWithValue(std::uint8_t mLow, std::uint8_t mHigh, std::uint8_t e) {
  ReplyBytes r{};
  r[kRepMantissaLow] = mLow;
  r[kRepMantissaHigh] = mHigh;
  r[kRepExponent] = e;
  return r;
}

// One value with its mantissa and exponent, x being about m * 2^e, and the bytes that carry them:
// 230 is 29440 * 2^-7, sent as 00 73 (0x7300, low byte first) and F9 (-7 as a signed byte).
struct WorkedValue {
  double x;
  int m;
  int e;
  std::uint8_t bytes[3];  // mantissa low, mantissa high, exponent
};

// The exponent is the base-2 logarithm t cut toward zero, less 14. For 100.0 the logarithm is
// 6.64, so t = 6, e = -8 and m = 100 * 256 = 25600. Below one the cut goes upward, which is why
// 0.3 (t = -1) gets a mantissa under 16384.
const WorkedValue kWorkedValues[] = {
    {1.0, 16384, -14, {0x00, 0x40, 0xF2}},
    {-1.0, -16384, -14, {0x00, 0xC0, 0xF2}},
    {0.5, 16384, -15, {0x00, 0x40, 0xF1}},
    {0.75, 12288, -14, {0x00, 0x30, 0xF2}},
    {0.3, 9830, -15, {0x66, 0x26, 0xF1}},
    {-2.5, -20480, -13, {0x00, 0xB0, 0xF3}},
    {100.0, 25600, -8, {0x00, 0x64, 0xF8}},
    {230.0, 29440, -7, {0x00, 0x73, 0xF9}},
    {1000.0, 32000, -5, {0x00, 0x7D, 0xFB}},
    {50000.0, 25000, 1, {0xA8, 0x61, 0x01}},
    {0.0, 0, 0, {0x00, 0x00, 0x00}},
    // An exact power of two takes its own logarithm as t.
    {128.0, 16384, -7, {0x00, 0x40, 0xF9}},
    // Just below a power of two the mantissa would round to 32768: next exponent, 16384.
    {1.99999, 16384, -13, {0x00, 0x40, 0xF3}},
    {-1.99999, -16384, -13, {0x00, 0xC0, 0xF3}},
    {32767.9, 16384, 1, {0x00, 0x40, 0x01}},
    // Ties go to the even mantissa: 1 + 2^-15 sits halfway between 16384 and 16385.
    {1.0 + std::ldexp(1.0, -15), 16384, -14, {0x00, 0x40, 0xF2}},
    {1.0 + 3 * std::ldexp(1.0, -15), 16386, -14, {0x02, 0x40, 0xF2}},
};

TEST(Codec, WorkedValuesEncodeAndDecode) {
  for (const auto& w : kWorkedValues) {
    SCOPED_TRACE(w.x);
    const auto encoded = EncodeMantissaExponent(w.x);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->mantissa, w.m);
    EXPECT_EQ(encoded->exponent, w.e);

    RequestBytes frame{};
    // A non-zero filler makes a stray write visible, even a write of zero; just the three data
    // bytes may change.
    frame.fill(0xEE);
    ASSERT_TRUE(EncodeValue(w.x, frame));
    EXPECT_EQ(frame[kReqD0], w.bytes[0]);
    EXPECT_EQ(frame[kReqD1], w.bytes[1]);
    EXPECT_EQ(frame[kReqD2], w.bytes[2]);
    for (std::size_t i : {0, 1, 2, 6, 7}) EXPECT_EQ(frame[i], 0xEE) << "byte " << i << " touched";

    // The decoded value is compared with m * 2^e and not with x, because rounding may lose a
    // little: 0.3 comes back as 9830 * 2^-15, about 0.299988.
    EXPECT_EQ(DecodeValue(ReplyWithValue(w.bytes[0], w.bytes[1], w.bytes[2])),
              std::ldexp(w.m, w.e));
  }
}

// The mantissa is a signed 16-bit number and the exponent a signed 8-bit one: 00 80 reads as
// -32768 and an exponent byte of 80 as -128. The decoder also takes mantissas the encoder would
// scale differently, such as 1536 for 1.5.
TEST(Codec, DecodeSignedFields) {
  EXPECT_EQ(DecodeValue(ReplyWithValue(0x00, 0x80, 0x00)), -32768.0);
  EXPECT_EQ(DecodeValue(ReplyWithValue(0x00, 0x06, 0xF6)), 1.5);  // 1536 * 2^-10
  EXPECT_EQ(DecodeValue(ReplyWithValue(0xFF, 0x7F, 0x7F)), std::ldexp(32767.0, 127));
  EXPECT_EQ(DecodeValue(ReplyWithValue(0x01, 0x00, 0x80)), std::ldexp(1.0, -128));
}

struct WorkedFrame {
  const char* what;
  std::uint8_t address, command, d0, d1, d2;
  RequestBytes expected;
};

// The checksum is the low byte of the sum of address, command and three data bytes. For the
// setpoint, 01 + 83 + 00 + 64 + F8 = 0x1E0, so E0 is sent.
TEST(Codec, WorkedRequestFrames) {
  const WorkedFrame frames[] = {
      {"identification of address 5",
       5,
       kCmdReadInfo,
       0,
       0,
       0,
       {0x10, 0x05, 0x9E, 0x00, 0x00, 0x00, 0xA3, 0x16}},
      {"upper setpoint 100.0 to address 1",
       1,
       kCmdWriteParam3,
       0x00,
       0x64,
       0xF8,
       {0x10, 0x01, 0x83, 0x00, 0x64, 0xF8, 0xE0, 0x16}},
      {"new address 18 to address 17",
       17,
       kCmdWriteAddress,
       18,
       0,
       0,
       {0x10, 0x11, 0x80, 0x12, 0x00, 0x00, 0xA3, 0x16}},
      {"checksum keeps the low 8 bits of 5 * 0xFF",
       0xFF,
       0xFF,
       0xFF,
       0xFF,
       0xFF,
       {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x16}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.what);
    RequestBytes frame{};
    frame[kReqD0] = f.d0;
    frame[kReqD1] = f.d1;
    frame[kReqD2] = f.d2;
    // The data bytes must be in place before this call, since it sums them into the checksum.
    CompleteRequest(frame, f.address, f.command);
    EXPECT_EQ(frame, f.expected);
  }
}

// EncodeValue and CompleteRequest share one frame: the first fills the data bytes, the second
// keeps them and adds the rest.
TEST(Codec, SetpointFrameFromEncodedValue) {
  RequestBytes frame{};
  ASSERT_TRUE(EncodeValue(100.0, frame));
  CompleteRequest(frame, 1, kCmdWriteParam3);
  EXPECT_EQ(frame, (RequestBytes{0x10, 0x01, 0x83, 0x00, 0x64, 0xF8, 0xE0, 0x16}));
}

// CompleteRequest does not clear the data bytes, so a reused frame carries the old ones, and the
// checksum has to count them: 03 + 49 + 1F + 41 = AC.
TEST(Codec, LeftoverDataBytesGoOutAndAreSummed) {
  RequestBytes frame{};
  frame[kReqD0] = 31;   // user-text position
  frame[kReqD1] = 'A';  // its character
  CompleteRequest(frame, 3, kCmdWriteTextChar);
  // A single-channel reading sets no data byte: the text request's d0 and d1 go out again.
  CompleteRequest(frame, 3, kCmdReadCurrent);
  EXPECT_EQ(frame, (RequestBytes{0x10, 0x03, 0x49, 0x1F, 0x41, 0x00, 0xAC, 0x16}));
}

TEST(Codec, ReplyChecksumRule) {
  // Bytes 1..7 sum to 0x1C2: only the low byte is compared.
  ReplyBytes good{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC2, 0x16};
  EXPECT_TRUE(ReplyChecksumOk(good));
  EXPECT_EQ(DecodeValue(good), 230.0);
  EXPECT_EQ(StatusWord(good), 0);

  ReplyBytes bad = good;
  bad[kRepChecksum] = 0xC1;
  EXPECT_FALSE(ReplyChecksumOk(bad));
  bad = good;
  // Byte 7 is the exponent: F9 becomes F8, the sum drops to 0x1C1 and no longer matches C2.
  bad[7] ^= 0x01;  // a flipped bit in the covered bytes
  EXPECT_FALSE(ReplyChecksumOk(bad));

  // Start and end bytes are not covered and not examined.
  ReplyBytes odd = good;
  odd[0] = 0x00;
  odd[9] = 0xFF;
  EXPECT_TRUE(ReplyChecksumOk(odd));

  // Status low byte first.
  ReplyBytes status{};
  status[kRepStatusLow] = 0x34;
  status[kRepStatusHigh] = 0x12;
  EXPECT_EQ(StatusWord(status), 0x1234);
}

// The limit is on the exponent after rounding, so a value whose own exponent is 127 can still be
// refused when its mantissa rounds up to 32768.
TEST(Codec, ValuesOutsideTheExponentRangeAreRefused) {
  const double refused[] = {
      std::ldexp(1.0, 142),  // t = 142: e = 128
      -std::ldexp(1.0, 142),
      std::ldexp(32767.75, 127),  // rounds up to 32768 * 2^127: next exponent 128
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  for (const double x : refused) {
    SCOPED_TRACE(x);
    RequestBytes frame{1, 2, 3, 4, 5, 6, 7, 8};
    // A refused value must leave the frame as it was, with no half-written data bytes.
    const RequestBytes before = frame;
    EXPECT_FALSE(EncodeValue(x, frame));
    EXPECT_EQ(frame, before);
    EXPECT_FALSE(ValueEncodable(x));
  }
  // The largest magnitude that fits.
  const auto top = EncodeMantissaExponent(std::ldexp(32767.0, 127));
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->mantissa, 32767);
  EXPECT_EQ(top->exponent, 127);
}

// Where the exponent would fall below -128 it stays at -128 and the mantissa shrinks instead,
// losing precision. A mantissa that rounds to zero also sets the exponent to 0, so zero has one
// form on the wire.
TEST(Codec, TinyValuesUseTheFinestGrid) {
  struct Row {
    double x;
    int m, e;
  };
  const Row rows[] = {
      {std::ldexp(1.0, -114), 16384, -128},  // the last value with its own exponent
      {std::ldexp(1.0, -115), 8192, -128},   // exponent would be -129
      {std::ldexp(5.0, -128), 5, -128},
      {-std::ldexp(3.0, -130), -1, -128},  // 0.75 on the grid rounds to 1
      {std::ldexp(1.0, -130), 0, 0},       // 0.25 on the grid: zero
      {-std::ldexp(1.0, -129), 0, 0},      // -0.5 ties to the even 0
      {std::numeric_limits<double>::denorm_min(), 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.x);
    const auto encoded = EncodeMantissaExponent(row.x);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->mantissa, row.m);
    EXPECT_EQ(encoded->exponent, row.e);
  }
}

// A non-zero value that would arrive as zero is refused for sending, though WireValue still
// returns 0.0 for it. A true zero of either sign is accepted.
TEST(Codec, ValuesToSendAreRefusedWhenTheWireWouldNotCarryThem) {
  struct Row {
    double x;
    SendRefusal refusal;
    double wire;  // WireValue(x) when it is not refused for range
  };
  const Row rows[] = {
      {0.0, SendRefusal::None, 0.0},
      {-0.0, SendRefusal::None, 0.0},
      {1.5, SendRefusal::None, 1.5},
      {0.1, SendRefusal::None, 13107.0 * std::ldexp(1.0, -17)},  // the nearest step
      {1e-50, SendRefusal::BecomesZero, 0.0},                    // the "83 00 00 00"
      {-std::ldexp(1.0, -130), SendRefusal::BecomesZero, 0.0},
      {std::ldexp(3.0, -130), SendRefusal::None, std::ldexp(1.0, -128)},
      {std::ldexp(1.0, 200), SendRefusal::OutOfRange, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), SendRefusal::NotFinite, 0.0},
      {-std::numeric_limits<double>::infinity(), SendRefusal::NotFinite, 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(CheckValueToSend(row.x), row.refusal);
    const auto wire = WireValue(row.x);
    // These two refusals have no wire form at all, unlike BecomesZero.
    if (row.refusal == SendRefusal::OutOfRange || row.refusal == SendRefusal::NotFinite) {
      EXPECT_FALSE(wire.has_value());
    } else {
      ASSERT_TRUE(wire.has_value());
      EXPECT_EQ(*wire, row.wire);
    }
  }
}

// The fixed seed repeats the same sequence on each run. Magnitudes from 2^-110 to 2^140 keep the
// exponent between -124 and 126, clear of both the refusal limit and the coarse grid near zero, so
// the full-width check below can hold.
TEST(Codec, RoundTripStaysWithinHalfAStep) {
  std::mt19937_64 random(5861);
  std::uniform_real_distribution<double> log2Magnitude(-110.0, 140.0);
  for (int i = 0; i < 20000; ++i) {
    const double x = (i % 2 ? -1.0 : 1.0) * std::exp2(log2Magnitude(random));
    RequestBytes frame{};
    ASSERT_TRUE(EncodeValue(x, frame)) << x;
    const ReplyBytes reply = ReplyWithValue(frame[kReqD0], frame[kReqD1], frame[kReqD2]);
    const double back = DecodeValue(reply);
    // The step is the weight of one mantissa unit. Without the signed cast an exponent byte of F2
    // would count as 242 instead of -14.
    const double step = std::ldexp(1.0, static_cast<std::int8_t>(frame[kReqD2]));
    ASSERT_LE(std::fabs(back - x), step / 2) << x;
    // The mantissa uses its full width: at least 2^13 for every non-zero value.
    ASSERT_GE(std::abs(ReplyMantissa(reply)), 8192) << x;
    // No value in this range rounds to zero, so the sign must survive.
    ASSERT_EQ(std::signbit(back), std::signbit(x)) << x;
  }
}

}  // namespace
}  // namespace k5861
