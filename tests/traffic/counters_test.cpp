// The traffic counters over a scripted run of requests and replies.
#include "traffic/counters.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/frame.h"

namespace k5861 {
namespace {

// One line event: a request with `command`, or a reply good or failed.
struct Step {
  TrafficEvent::Kind kind;
  std::uint8_t command = 0;  // requests only
  ReplyFailure failure = ReplyFailure::None;
};

TrafficEvent EventOf(const Step& step, RequestBytes& request, ReplyBytes& reply) {
  if (step.kind == TrafficEvent::Kind::Request) {
    request = {0x10, 0x01, step.command, 0, 0, 0, 0, 0x16};
    return {step.kind, ReplyFailure::None, request.data(), static_cast<int>(request.size())};
  }
  const int count = step.kind == TrafficEvent::Kind::Reply ? 10 : 0;
  return {step.kind, step.failure, reply.data(), count};
}

TEST(TrafficCounters, CountsPerCommandAndInTotal) {
  using K = TrafficEvent::Kind;
  const Step script[] = {
      {K::Request, 0x49},
      {K::Reply},
      {K::Request, 0x49},
      {K::FailedReply, 0, ReplyFailure::TimedOut},
      {K::Request, 0x55},
      {K::FailedReply, 0, ReplyFailure::BadChecksum},
      {K::Request, 0x55},
      {K::FailedReply, 0, ReplyFailure::Short},
      {K::Request, 0x55},
      {K::Reply},
      {K::Request, 0x81},  // a write: never answered
      {K::Request, 0x9E},
      {K::FailedReply, 0, ReplyFailure::PortLost},
      {K::FailedReply, 0, ReplyFailure::PortLost},  // a transact on the closed port
  };
  TrafficCounters counters;
  RequestBytes request{};
  ReplyBytes reply{};
  for (const Step& step : script) counters.Count(EventOf(step, request, reply));

  struct Row {
    int command;  // -1: the total
    TrafficCounts counts;
    double lost;
  };
  const Row rows[] = {
      {0x49, {2, 1, 1, 0, 0, 0}, 50.0},    {0x55, {3, 1, 0, 1, 1, 0}, 200.0 / 3},
      {0x81, {1, 0, 0, 0, 0, 0}, 0.0},     {0x9E, {1, 0, 0, 0, 0, 1}, 100.0},
      {-1, {7, 2, 1, 1, 1, 2}, 500.0 / 7},
  };
  EXPECT_EQ(counters.PerCommand().size(), 4u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const TrafficCounts& got =
        row.command < 0 ? counters.Total()
                        : counters.PerCommand().at(static_cast<std::uint8_t>(row.command));
    EXPECT_EQ(got, row.counts);
    EXPECT_DOUBLE_EQ(got.LostPercent(), row.lost);
  }

  counters.Reset();
  EXPECT_EQ(counters.Total(), TrafficCounts{});
  EXPECT_TRUE(counters.PerCommand().empty());
  // A reply after the reset belongs to no request: it counts in the total only.
  counters.Count(EventOf({K::Reply}, request, reply));
  EXPECT_EQ(counters.Total().goodReplies, 1u);
  EXPECT_TRUE(counters.PerCommand().empty());
}

// A stray is a reply lost to its request; bytes dropped while the line settles are no reply:
// counted apart, they leave the request they follow still awaiting its answer.
TEST(TrafficCounters, StraysAreLostRepliesAndDroppedBytesAreNone) {
  TrafficCounters counters;
  const RequestBytes request{0x10, 0x01, 0x55, 0, 0, 0, 0, 0x16};
  const ReplyBytes stray{0x10, 0x28, 0x55, 0, 0, 0, 0, 0, 0, 0x16};
  const std::uint8_t late[6] = {0x10, 0x28, 0x55, 0, 0, 0};
  counters.Count({TrafficEvent::Kind::Request, ReplyFailure::None, request.data(), 8});
  counters.Count({TrafficEvent::Kind::FailedReply, ReplyFailure::Stray, stray.data(), 10});
  counters.Count({TrafficEvent::Kind::Dropped, ReplyFailure::None, late, 6});
  counters.Count({TrafficEvent::Kind::Request, ReplyFailure::None, request.data(), 8});
  counters.Count({TrafficEvent::Kind::Dropped, ReplyFailure::None, late, 4});
  counters.Count({TrafficEvent::Kind::Reply, ReplyFailure::None, stray.data(), 10});
  const TrafficCounts& total = counters.Total();
  EXPECT_EQ(total.requests, 2u);
  EXPECT_EQ(total.strays, 1u);
  EXPECT_EQ(total.droppedBytes, 10u);
  EXPECT_EQ(total.goodReplies, 1u);
  EXPECT_EQ(total.RepliesRead(), 2u);
  EXPECT_DOUBLE_EQ(total.LostPercent(), 50.0);
  // The good reply after the dropped bytes is the second request's.
  const TrafficCounts& voltage = counters.PerCommand().at(0x55);
  EXPECT_EQ(voltage.goodReplies, 1u);
  EXPECT_EQ(voltage.strays, 1u);
}

}  // namespace
}  // namespace k5861
