/*
 * Builds and checks frames and converts doubles to and from a 16-bit mantissa with a binary
 * exponent. EncodeMantissaExponent alone decides range and rounding; the checks, WireValue and
 * EncodeValue all call it, so they agree on every value. EncodeValue must run before
 * CompleteRequest, whose checksum covers the data bytes. The decoders do not test the checksum
 * themselves.
 */
#include "link/frame.h"

#include <cmath>
#include <cstdlib>

namespace k5861 {

std::uint8_t Checksum(const std::uint8_t* first, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += first[i];
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

std::uint8_t RequestChecksum(const RequestBytes& frame) {
  return Checksum(frame.data() + kReqAddress, kReqChecksum - kReqAddress);
}

std::uint8_t ReplyChecksum(const ReplyBytes& frame) {
  return Checksum(frame.data() + 1, kRepChecksum - 1);
}

bool ReplyChecksumOk(const ReplyBytes& frame) {
  return frame[kRepChecksum] == ReplyChecksum(frame);
}

void CompleteRequest(RequestBytes& frame, std::uint8_t address, std::uint8_t command) {
  frame[0] = kStartByte;
  frame[kReqAddress] = address;
  frame[kReqCommand] = command;
  frame[kReqEnd] = kEndByte;
  // Computed after address and command are in place: address 0x01, command 0x49 and zero data give
  // 0x4A.
  frame[kReqChecksum] = RequestChecksum(frame);
}

namespace {

// log2|x| truncated towards zero, exact for powers of two (no floating-point log involved).
int TruncatedLog2(double magnitude) {
  int e2 = 0;
  const double f = std::frexp(magnitude, &e2);  // magnitude = f * 2^e2, f in [0.5, 1)
  // log2(magnitude) = (e2 - 1) + log2(2f), with log2(2f) in [0, 1).
  if (magnitude >= 1.0 || f == 0.5) return e2 - 1;  // floor, or an exact power of two below 1
  // 0.3 is 0.6 * 2^-1 and its log2 is about -1.74, so the result is -1.
  return e2;                                        // ceiling for 0 < magnitude < 1
}

constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 127;

}  // namespace

std::optional<EncodedValue> EncodeMantissaExponent(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  if (x == 0.0) return EncodedValue{};
  // For 10 this gives 3 - 14 = -11 and a mantissa of 10 * 2048 = 20480. For 0.3 it gives -15 and
  // 9830.4, rounded to 9830.
  int e = TruncatedLog2(std::fabs(x)) - 14;
  if (e < kMinExponent) e = kMinExponent;  // finest grid there is: nearest representable value
  // Scaling by a power of two is exact; nearbyint rounds half to even in the default mode.
  double m = std::nearbyint(std::ldexp(x, -e));
  if (std::fabs(m) >= 32768.0) {  // x just below a power of two: 1.99999 -> 16384 * 2^-13
    m = std::copysign(16384.0, m);
    ++e;
  }
  // Tested after rounding, because the carry above can turn 127 into 128, which the exponent byte
  // cannot hold.
  if (e > kMaxExponent) return std::nullopt;
  if (m == 0.0) return EncodedValue{};  // too small even on the finest grid
  return EncodedValue{static_cast<std::int16_t>(m), static_cast<std::int8_t>(e)};
}

bool ValueEncodable(double x) { return EncodeMantissaExponent(x).has_value(); }

SendRefusal CheckValueToSend(double x) {
  if (!std::isfinite(x)) return SendRefusal::NotFinite;
  const auto encoded = EncodeMantissaExponent(x);
  if (!encoded) return SendRefusal::OutOfRange;
  // 2^-129 is such a value: on the finest grid it scales to 0.5, which rounds to the even 0.
  if (x != 0.0 && encoded->mantissa == 0) return SendRefusal::BecomesZero;
  return SendRefusal::None;
}

std::optional<double> WireValue(double x) {
  const auto encoded = EncodeMantissaExponent(x);
  if (!encoded) return std::nullopt;
  return std::ldexp(static_cast<double>(encoded->mantissa), encoded->exponent);
}

bool EncodeValue(double x, RequestBytes& frame) {
  const auto encoded = EncodeMantissaExponent(x);
  if (!encoded) return false;
  // Unsigned, so that the bytes split as plain two's complement: -10 has mantissa -20480, or
  // 0xB000, and goes out as 00 B0 F5.
  const auto m = static_cast<std::uint16_t>(encoded->mantissa);
  frame[kReqD0] = static_cast<std::uint8_t>(m & 0xFFu);
  frame[kReqD1] = static_cast<std::uint8_t>(m >> 8);
  frame[kReqD2] = static_cast<std::uint8_t>(encoded->exponent);
  return true;
}

double DecodeValue(const ReplyBytes& frame) {
  const int m = ReplyMantissa(frame);
  // The cast restores the sign: 0xF5 means -11, not 245.
  const int e = static_cast<std::int8_t>(frame[kRepExponent]);
  return std::ldexp(static_cast<double>(m), e);
}

double RequestValue(const RequestBytes& frame) {
  const auto m =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(frame[kReqD0] | (frame[kReqD1] << 8)));
  const int e = static_cast<std::int8_t>(frame[kReqD2]);
  return std::ldexp(static_cast<double>(m), e);
}

// No space follows the last byte, and a count of zero gives an empty string.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::uint16_t StatusWord(const ReplyBytes& frame) {
  return static_cast<std::uint16_t>(frame[kRepStatusLow] | (frame[kRepStatusHigh] << 8));
}

std::int16_t ReplyMantissa(const ReplyBytes& frame) {
  // Narrowing to 16 bits before the signed cast makes 0xB000 read as -20480 rather than 45056.
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(frame[kRepMantissaLow] | (frame[kRepMantissaHigh] << 8)));
}

}  // namespace k5861
