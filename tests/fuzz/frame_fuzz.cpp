// Reply checking and decoding, and the value codec: any reply checks and decodes to a finite
// value; a value that can be encoded comes back exactly; encoding touches d0..d2 only.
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
    Require(DecodeValue(back) == value, "encode(decode(x)) gives x back");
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
