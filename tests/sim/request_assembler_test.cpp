// The request assembly of the simulated line on fixed time points: a frame from its bytes in one
// or several writes, noise before a start byte, and an unfinished request dropped once its time
// is up (8 character times after its first byte, and 100 ms more).
#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/frame.h"
#include "request_frames.h"
#include "sim/simulated_line.h"

namespace k5861::sim {
namespace {

using std::chrono::milliseconds;

constexpr int kBaud = 19200;
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);

// Pushes `bytes` at `at`; the request the last of them completes, if any.
std::optional<ReceivedRequest> PushAll(RequestAssembler& assembler, const RequestBytes& bytes,
                                       std::size_t from, std::size_t to, Clock::time_point at) {
  std::optional<ReceivedRequest> done;
  for (std::size_t i = from; i < to; ++i) done = assembler.Push(bytes[i], at, kBaud);
  return done;
}

TEST(RequestAssembler, AFrameInPiecesIsOneRequestTimedFromItsFirstByte) {
  RequestAssembler assembler;
  const RequestBytes request = MakeRequest(1, kCmdReadInfo);
  EXPECT_FALSE(assembler.Push(0x55, kStart, kBaud)) << "noise before the start byte";
  EXPECT_FALSE(PushAll(assembler, request, 0, 3, kStart));
  const auto done = PushAll(assembler, request, 3, 8, kStart + milliseconds(50));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->bytes, request);
  EXPECT_EQ(done->firstByte, kStart);
  EXPECT_EQ(done->baud, kBaud);
  EXPECT_FALSE(assembler.Expire(kStart + milliseconds(50))) << "nothing pending";
}

TEST(RequestAssembler, AnUnfinishedRequestIsDroppedWhenItsTimeIsUp) {
  const RequestBytes request = MakeRequest(1, kCmdReadInfo);
  const Clock::time_point deadline = kStart + 8 * CharacterTime(kBaud) + milliseconds(100);
  struct Row {
    const char* name;
    Clock::time_point rest;  // when the rest of the bytes come
    bool completes;          // the first four bytes and the rest make one request
  };
  const Row rows[] = {
      {"just in time", deadline - std::chrono::nanoseconds(1), true},
      {"at the deadline", deadline, false},
      {"long after", deadline + milliseconds(500), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RequestAssembler assembler;
    EXPECT_FALSE(PushAll(assembler, request, 0, 4, kStart));
    EXPECT_EQ(assembler.Expire(kStart), std::optional<Clock::time_point>(deadline));
    const auto done = PushAll(assembler, request, 4, 8, row.rest);
    EXPECT_EQ(done.has_value(), row.completes);
    EXPECT_EQ(assembler.Dropped(), row.completes ? 0u : 1u);
    // Whatever became of the first, the next whole request is taken from its own start byte.
    const auto fresh = PushAll(assembler, request, 0, 8, row.rest + milliseconds(1));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->bytes, request);
  }
}

}  // namespace
}  // namespace k5861::sim
