// A reply shaped by each fault on fixed time points: which bytes go out, in which pieces, when,
// and when a vanishing port dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "link/frame.h"
#include "sim/simulated_line.h"

namespace k5861::sim {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

constexpr int kBaud = 2400;
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);

TEST(ShapeReply, EachFaultShapesTheBytesAndTheirTimes) {
  const ReplyBytes reply{0x10, 0x01, 0x9E, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x16};
  const Bytes whole(reply.begin(), reply.end());
  Bytes badSum = whole;
  ++badSum[kRepChecksum];
  Bytes garbage = whole;
  garbage.insert(garbage.end(), {0xFF, 0xFF, 0xFF});
  // An identification reply naming a voltmeter, its checksum made good again.
  Bytes otherKind = whole;
  otherKind[kRepMantissaHigh] = 'U';
  ReplyBytes asVoltmeter{};
  std::copy(otherKind.begin(), otherKind.end(), asVoltmeter.begin());
  otherKind[kRepChecksum] = ReplyChecksum(asVoltmeter);
  const auto ct = CharacterTime(kBaud);

  struct Piece {
    Bytes bytes;
    Clock::time_point start;
  };
  struct Row {
    const char* name;
    std::optional<FaultRule> fault;
    std::vector<Piece> pieces;
    std::optional<Clock::time_point> vanishAt;
  };
  const Row rows[] = {
      {"none", std::nullopt, {{whole, kStart}}, std::nullopt},
      {"silent", FaultRule{.fault = Fault::Silent}, {}, std::nullopt},
      {"bad checksum", FaultRule{.fault = Fault::BadChecksum}, {{badSum, kStart}}, std::nullopt},
      {"short",
       FaultRule{.fault = Fault::ShortReply, .splitAt = 4},
       {{Bytes(whole.begin(), whole.begin() + 4), kStart}},
       std::nullopt},
      {"garbage",
       FaultRule{.fault = Fault::TrailingGarbage, .extraBytes = 3},
       {{garbage, kStart}},
       std::nullopt},
      // The tail starts when the head's last byte is in and the pause is over.
      {"split",
       FaultRule{.fault = Fault::SplitReply, .splitAt = 6, .pauseMs = 60},
       {{Bytes(whole.begin(), whole.begin() + 6), kStart},
        {Bytes(whole.begin() + 6, whole.end()), kStart + 6 * ct + milliseconds(60)}},
       std::nullopt},
      // The port dies 20 ms after the whole reply would have been through.
      {"vanish",
       FaultRule{.fault = Fault::Vanish, .splitAt = 3},
       {{Bytes(whole.begin(), whole.begin() + 3), kStart}},
       kStart + 10 * ct + milliseconds(20)},
      // The whole reply, past the read time-outs.
      {"late",
       FaultRule{.fault = Fault::Late, .pauseMs = 450},
       {{whole, kStart + milliseconds(450)}},
       std::nullopt},
      {"other kind",
       FaultRule{.fault = Fault::OtherKind, .asKind = 'U'},
       {{otherKind, kStart}},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ReplyPlan plan = ShapeReply(reply, row.fault, kStart, kBaud);
    EXPECT_EQ(plan.baud, kBaud);
    ASSERT_EQ(plan.pieces.size(), row.pieces.size());
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
      EXPECT_EQ(plan.pieces[i].bytes, row.pieces[i].bytes) << "piece " << i;
      EXPECT_EQ(plan.pieces[i].start, row.pieces[i].start) << "piece " << i;
    }
    EXPECT_EQ(plan.vanishAt, row.vanishAt);
  }
}

TEST(HandedOver, BytesWaitForTheNextBoundaryOfThePacketClock) {
  using std::chrono::microseconds;
  using std::chrono::nanoseconds;
  struct Row {
    Clock::duration due;  // after kStart, a whole number of hours on the steady clock
    microseconds packet;
    Clock::duration at;
  };
  const Row rows[] = {
      {microseconds(300), microseconds(0), microseconds(300)},       // each byte at once
      {microseconds(300), microseconds(1000), microseconds(1000)},   // the next boundary
      {microseconds(1000), microseconds(1000), microseconds(1000)},  // one on it goes at once
      {microseconds(1000) + nanoseconds(1), microseconds(1000), microseconds(2000)},
      {microseconds(2400), microseconds(16000), microseconds(16000)},
      {microseconds(0), microseconds(16000), microseconds(0)},
  };
  for (const Row& row : rows)
    EXPECT_EQ(HandedOver(kStart + row.due, row.packet), kStart + row.at)
        << "due " << row.due.count() << " ns, packet " << row.packet.count() << " us";
}

}  // namespace
}  // namespace k5861::sim
