// Request and reply frames, their checksum and the real-value codec.
//
// Every exchange is one 8-byte request, optionally answered by one 10-byte reply:
//
//   request: 10 addr cmd d0 d1 d2 sum 16      sum = low 8 bits of addr+cmd+d0+d1+d2
//   reply:   ?? ?? ?? st.lo st.hi m.lo m.hi e sum ??   sum = low 8 bits of bytes 1..7
//
// Real values travel as m * 2^e: m a signed 16-bit mantissa (low byte first), e a signed
// 8-bit binary exponent. All functions here are pure: no I/O, no shared state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace k5861 {

inline constexpr std::size_t kRequestSize = 8;
inline constexpr std::size_t kReplySize = 10;

using RequestBytes = std::array<std::uint8_t, kRequestSize>;
using ReplyBytes = std::array<std::uint8_t, kReplySize>;

inline constexpr std::uint8_t kStartByte = 0x10;
inline constexpr std::uint8_t kEndByte = 0x16;

// Request byte positions.
inline constexpr std::size_t kReqAddress = 1;
inline constexpr std::size_t kReqCommand = 2;
inline constexpr std::size_t kReqD0 = 3;
inline constexpr std::size_t kReqD1 = 4;
inline constexpr std::size_t kReqD2 = 5;
inline constexpr std::size_t kReqChecksum = 6;
inline constexpr std::size_t kReqEnd = 7;

// Reply byte positions. Most instruments repeat the request's address and command in bytes 1
// and 2; the designed reads take a reply whatever they hold.
inline constexpr std::size_t kRepAddress = 1;
inline constexpr std::size_t kRepCommand = 2;
inline constexpr std::size_t kRepStatusLow = 3;
inline constexpr std::size_t kRepStatusHigh = 4;
inline constexpr std::size_t kRepMantissaLow = 5;   // also the user-text character of 0x9E
inline constexpr std::size_t kRepMantissaHigh = 6;  // also the kind letter of 0x9E
inline constexpr std::size_t kRepExponent = 7;      // also the firmware version of 0x9E
inline constexpr std::size_t kRepChecksum = 8;

// Phase codes carried in d0 by the three-phase readings.
inline constexpr std::uint8_t kPhaseA = 'a';
inline constexpr std::uint8_t kPhaseB = 'b';
inline constexpr std::uint8_t kPhaseC = 'c';
inline constexpr std::uint8_t kPhaseTotal = '_';

// Low 8 bits of the sum of `count` bytes starting at `first`.
std::uint8_t Checksum(const std::uint8_t* first, std::size_t count);
// Checksum over request bytes 1..5 (address, command, d0, d1, d2).
std::uint8_t RequestChecksum(const RequestBytes& frame);
// Checksum over reply bytes 1..7.
std::uint8_t ReplyChecksum(const ReplyBytes& frame);
// True when reply byte 8 equals the checksum of bytes 1..7. Nothing else is examined.
bool ReplyChecksumOk(const ReplyBytes& frame);

// Writes start, address, command, checksum and end into `frame`. d0..d2 are left as they
// stand (a byte the caller did not write goes out as the previous request left it) and are
// covered by the checksum.
void CompleteRequest(RequestBytes& frame, std::uint8_t address, std::uint8_t command);

struct EncodedValue {
  std::int16_t mantissa = 0;
  std::int8_t exponent = 0;
};

// The (m, e) pair for x: t = log2|x| truncated towards zero, e = t - 14, m = x * 2^-e rounded
// half to even. A mantissa that rounds to +-32768 moves to the next exponent as +-16384.
// Returns nullopt when x is not finite or its exponent would exceed 127. A magnitude too small
// for exponent -128 encodes on the finest grid (e = -128), and as 00 00 00 when it rounds to 0.
std::optional<EncodedValue> EncodeMantissaExponent(double x);

// True when EncodeValue(x, ...) can represent x.
bool ValueEncodable(double x);

// Why a value a person gave cannot be sent as it was meant (the codec itself sends a value too
// small for the finest grid as zero).
enum class SendRefusal {
  None,
  NotFinite,    // NaN or infinite
  OutOfRange,   // its exponent would exceed 127
  BecomesZero,  // not zero, yet it encodes as 00 00 00
};
SendRefusal CheckValueToSend(double x);

// x as the wire carries it: the value of its encoding (m * 2^e); nullopt when x cannot be
// encoded at all.
std::optional<double> WireValue(double x);

// Writes the encoding of x into d0 (mantissa low), d1 (mantissa high) and d2 (exponent).
// Returns false, leaving the frame untouched, when x cannot be represented.
bool EncodeValue(double x, RequestBytes& frame);

// m * 2^e from reply bytes 5, 6 (mantissa, low first) and 7 (exponent). Exact in a double.
double DecodeValue(const ReplyBytes& frame);

// m * 2^e from request bytes d0, d1 (mantissa, low first) and d2 (exponent): the value a
// request carries. Exact in a double.
double RequestValue(const RequestBytes& frame);

// `count` bytes as two upper-case hexadecimal digits each, one space between: "10 00 49".
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

// Status word from reply bytes 3 (low) and 4 (high).
std::uint16_t StatusWord(const ReplyBytes& frame);

// Signed 16-bit value of reply bytes 5 (low) and 6 (high): a raw ADC sample for 0xE1.
std::int16_t ReplyMantissa(const ReplyBytes& frame);

}  // namespace k5861
