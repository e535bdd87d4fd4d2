// Reply checking and decoding, and the value codec: any reply checks and decodes to a finite
// value; re-encoding a decoded value lands within half a step of the encoder's grid, and an
// encoded value keeps its value on a second trip; encoding touches d0..d2 only.
//
// Below 1 the encoder takes the logarithm truncated towards zero (its rule on the wire), so it
// keeps 14 bits of mantissa there: an instrument's 15-bit mantissa of a value below 1 comes back
// rounded to 14 (finding-below-one-full-mantissa), which is the rule, not a fault.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "link/frame.h"

using k5861::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace k5861;
  if (size < kReplySize) return 0;
  ReplyBytes reply{};
  std::copy_n(data, kReplySize, reply.begin());
  Require(ReplyChecksumOk(reply) == (ReplyChecksum(reply) == reply[kRepChecksum]),
          "the checksum check agrees with the checksum");
  const double value = DecodeValue(reply);
  Require(std::isfinite(value), "every 3 bytes decode to a finite value");

  RequestBytes request{};
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = data[(i + 1) % size];
  const RequestBytes before = request;
  if (EncodeValue(value, request)) {
    ReplyBytes back = reply;
    back[kRepMantissaLow] = request[kReqD0];
    back[kRepMantissaHigh] = request[kReqD1];
    back[kRepExponent] = request[kReqD2];
    const double again = DecodeValue(back);
    const int exponent = static_cast<std::int8_t>(request[kReqD2]);
    Require(std::fabs(again - value) <= std::ldexp(0.5, exponent),
            "decode(encode(x)) lies within half a step of x");
    // The same value, though not always the same bytes: below 1 a power of two that came out
    // as (8192, e) goes out again as (16384, e - 1) (finding-power-of-two-below-one).
    RequestBytes twice = request;
    Require(EncodeValue(again, twice), "an encoded value can be encoded again");
    back[kRepMantissaLow] = twice[kReqD0];
    back[kRepMantissaHigh] = twice[kReqD1];
    back[kRepExponent] = twice[kReqD2];
    Require(DecodeValue(back) == again, "an encoded value keeps its value on a second trip");
  } else {
    Require(request == before, "a refused value leaves the frame untouched");
  }

  // Any double, NaN and infinities included: nothing outside d0..d2 changes.
  double any = 0;
  if (size >= kReplySize + sizeof any) std::memcpy(&any, data + kReplySize, sizeof any);
  request = before;
  const bool encoded = EncodeValue(any, request);
  for (std::size_t i = 0; i < request.size(); ++i)
    if (i < kReqD0 || i > kReqD2 || !encoded)
      Require(request[i] == before[i], "encode writes d0..d2 only");
  Require(encoded == ValueEncodable(any), "EncodeValue and ValueEncodable agree");
  return 0;
}
