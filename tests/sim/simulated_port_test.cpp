// The simulated line in-process, through the serial port interface the program uses: replies at
// their line time, the driver's read time-outs, faults, a vanishing port, a fresh open.
#include "sim/simulated_port.h"

#include <gtest/gtest.h>

#include <thread>

#include "link/commands.h"
#include "sim/request_frames.h"

namespace k5861::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class SimulatedPortTest : public testing::Test {
 protected:
  void SetUp() override {
    auto instrument = Instrument::Make('P', 1);
    instrument.baudIndex = -1;  // answers at every rate
    line.AddInstrument(instrument);
    RequestBytes req = MakeRequest(1, kCmdReadInfo);
    good = *instrument.Handle(req, 0.0);
  }

  std::unique_ptr<SerialPort> Open(int baud = 19200) {
    return OpenSimulatedPort(line, baud, TimeoutsForBaud(baud));
  }

  static int Send(SerialPort& port, const RequestBytes& request) {
    return port.Write(request.data(), static_cast<int>(request.size()));
  }

  static Bytes Read(SerialPort& port, int count) {
    Bytes got(static_cast<std::size_t>(count));
    const int n = port.Read(got.data(), count);
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }

  SimulatedLine line;
  ReplyBytes good{};
};

TEST_F(SimulatedPortTest, ReplyArrivesAtItsLineTimeAndIsLogged) {
  auto port = Open(2400);
  line.SetTurnaround(3ms);
  const auto sent = Clock::now();
  ASSERT_EQ(Send(*port, MakeRequest(1, kCmdReadInfo)), 8);
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.end()));
  // 8 request characters, the turnaround and 10 reply characters at 4.17 ms each.
  EXPECT_GE(Ms(Clock::now() - sent), 18 * 10000.0 / 2400 + 3.0);

  const auto traffic = line.Traffic();
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_EQ(traffic[0].direction, TrafficEntry::Direction::Request);
  EXPECT_EQ(traffic[0].baud, 2400);
  EXPECT_EQ(traffic[1].direction, TrafficEntry::Direction::Reply);
  EXPECT_NEAR(Ms(traffic[1].lastByte - traffic[1].firstByte), 9 * 10000.0 / 2400, 0.01);
}

TEST_F(SimulatedPortTest, InPacketsTheReplyArrivesOnThePacketClock) {
  // Packets of 4 ms, inside the 5 ms inter-byte time-out at 19200 baud: one read takes the reply
  // whole. (Longer packets than that time-out would end a read at a packet's edge, as they do on
  // a real port.)
  auto port = Open(19200);
  line.SetDeliveryPacket(4ms);
  ASSERT_EQ(Send(*port, MakeRequest(1, kCmdReadInfo)), 8);
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.end()));

  const auto traffic = line.Traffic();
  ASSERT_EQ(traffic.size(), 2u);
  const TrafficEntry& reply = traffic[1];
  // 10 characters of 0.52 ms lie across at most two boundaries of a 4 ms clock.
  for (const auto at : {reply.firstByte, reply.lastByte})
    EXPECT_EQ(at.time_since_epoch() % std::chrono::milliseconds(4), Clock::duration::zero());
  EXPECT_LE(reply.lastByte - reply.firstByte, 8ms);
  // Never before its first byte's stop bit is through.
  EXPECT_GE(reply.firstByte, traffic[0].lastByte + 1ms + CharacterTime(19200));
}

TEST_F(SimulatedPortTest, ReadEndsOnTheTotalAndTheIntervalTimeOut) {
  auto port = Open();
  // Nothing on the line: the total time-out, 20 * 10 + 5 ms at 19200.
  auto begin = Clock::now();
  EXPECT_EQ(port->Read(Bytes(10).data(), 10), 0);
  EXPECT_GE(Ms(Clock::now() - begin), 205.0);

  // A reply split by a pause longer than the 5 ms inter-byte time-out: the read ends with the
  // first part, before its total time-out (205 ms) would have brought the rest 60 ms later; the
  // next read brings the rest.
  line.AddFault({.fault = Fault::SplitReply, .splitAt = 6, .pauseMs = 60});
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.begin() + 6));
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin() + 6, good.end()));
}

TEST_F(SimulatedPortTest, FaultsAndRequestAssembly) {
  auto port = Open();
  Bytes badSum(good.begin(), good.end());
  ++badSum[kRepChecksum];

  line.AddFault({.fault = Fault::BadChecksum});
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*port, 10), badSum);

  line.AddFault({.fault = Fault::Silent, .skip = 1});  // the rule sees the next reply second
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*port, 10).size(), 10u);
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_TRUE(Read(*port, 10).empty());
  line.ClearFaults();

  // Noise before the start byte is skipped; a request in two writes is one request; bytes
  // beyond a reply stay for the next read.
  line.AddFault({.fault = Fault::TrailingGarbage, .extraBytes = 2});
  const RequestBytes request = MakeRequest(1, kCmdReadInfo);
  const std::uint8_t noise = 0x55;
  port->Write(&noise, 1);
  port->Write(request.data(), 3);
  port->Write(request.data() + 3, 5);
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.end()));
  EXPECT_EQ(Read(*port, 10), Bytes({0xFF, 0xFF}));

  // A port at a rate the instrument does not listen at hears nothing back.
  line.WithInstruments([](std::vector<Instrument>& all) { all[0].baudIndex = 5; });  // 2400
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_TRUE(Read(*port, 10).empty());
}

// Discarding drops what has arrived, not what is still on the line.
TEST_F(SimulatedPortTest, DiscardDropsOnlyWhatHasArrived) {
  auto port = Open(2400);
  line.AddFault({.fault = Fault::TrailingGarbage, .extraBytes = 2});
  Send(*port, MakeRequest(1, kCmdReadInfo));
  port->DiscardInput();  // nothing has arrived yet
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.end()));
  // The two extra bytes are in once their time has come; a sleep may wake a little early (Windows
  // rounds it to its tick), so it is repeated until the clock says so.
  const auto extraBytesIn = line.Traffic().back().lastByte;
  while (decltype(extraBytesIn)::clock::now() < extraBytesIn)
    std::this_thread::sleep_until(extraBytesIn);
  port->DiscardInput();
  EXPECT_TRUE(Read(*port, 10).empty());
}

TEST_F(SimulatedPortTest, VanishingPortFailsEveryCallAndAFreshOpenStartsClean) {
  int vanished = 0;
  auto port = OpenSimulatedPort(line, 19200, TimeoutsForBaud(19200), [&] { ++vanished; });
  line.AddFault({.fault = Fault::Vanish, .splitAt = 3});
  Send(*port, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*port, 10), Bytes(good.begin(), good.begin() + 3));
  std::uint8_t byte = 0;
  EXPECT_EQ(port->Read(&byte, 1), -1);
  EXPECT_EQ(Send(*port, MakeRequest(1, kCmdReadInfo)), -1);
  EXPECT_EQ(port->LastError().kind, SerialErrorKind::HangUp);
  EXPECT_EQ(vanished, 1);

  // What one port left unread does not reach the next.
  line.AddFault({.fault = Fault::TrailingGarbage, .extraBytes = 3});
  auto first = Open();
  Send(*first, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*first, 10).size(), 10u);
  first.reset();
  auto second = Open();
  Send(*second, MakeRequest(1, kCmdReadInfo));
  EXPECT_EQ(Read(*second, 11), Bytes(good.begin(), good.end()));
}

}  // namespace
}  // namespace k5861::sim
