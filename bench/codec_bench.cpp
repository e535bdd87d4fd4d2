// Frames per second through the codec: building a request with a value, and checking and
// decoding a reply. Prints one line per direction.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/commands.h"
#include "link/frame.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace k5861;
  const long frames = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }

  // Values across the range the instruments use, both signs, below and above 1.
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) values.push_back((i % 2 ? -1.0 : 1.0) * (0.001 + i * 97.3));

  RequestBytes request{};
  unsigned sink = 0;
  auto start = Clock::now();
  for (long i = 0; i < frames; ++i) {
    EncodeValue(values[static_cast<std::size_t>(i) & 1023], request);
    CompleteRequest(request, static_cast<std::uint8_t>(i), kCmdWriteParam3);
    sink += request[kReqChecksum];
  }
  const double encodeSeconds = Seconds(start);

  // Replies with good and bad checksums, as a noisy line would bring them.
  std::vector<ReplyBytes> replies;
  for (int i = 0; i < 1024; ++i) {
    ReplyBytes r{0x10,
                 0x01,
                 0x55,
                 static_cast<std::uint8_t>(i),
                 0x00,
                 static_cast<std::uint8_t>(i * 7),
                 static_cast<std::uint8_t>(i * 13),
                 static_cast<std::uint8_t>(0xF0 + i % 16),
                 0,
                 0x16};
    r[kRepChecksum] = static_cast<std::uint8_t>(ReplyChecksum(r) + (i % 8 == 0));
    replies.push_back(r);
  }
  double total = 0.0;
  long good = 0;
  start = Clock::now();
  for (long i = 0; i < frames; ++i) {
    const ReplyBytes& r = replies[static_cast<std::size_t>(i) & 1023];
    if (!ReplyChecksumOk(r)) continue;
    total += DecodeValue(r);
    ++good;
  }
  const double decodeSeconds = Seconds(start);

  std::printf("EncodeValue + CompleteRequest:   %12.0f frames/s (%ld frames, %.3f s)\n",
              frames / encodeSeconds, frames, encodeSeconds);
  std::printf("ReplyChecksumOk + DecodeValue:   %12.0f frames/s (%ld frames, %ld good, %.3f s)\n",
              frames / decodeSeconds, frames, good, decodeSeconds);
  // Keeps the loops from being optimised away.
  [[maybe_unused]] volatile unsigned keepSink = sink;
  [[maybe_unused]] volatile double keepTotal = total;
  return 0;
}
