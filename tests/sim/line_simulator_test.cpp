// The simulator against a real pseudo-terminal, driven with plain POSIX calls as a program would.
#include "sim/line_simulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "link/commands.h"
#include "sim/request_frames.h"

namespace k5861::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The program's side of the line: the slave device opened raw at one rate.
class Port {
 public:
  Port(const std::string& path, speed_t speed) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) SetSpeed(speed);
  }
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  void SetSpeed(speed_t speed) {
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd_, &tio), 0);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speed);
    ASSERT_EQ(::tcsetattr(fd_, TCSANOW, &tio), 0);
  }

  void Send(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Collects bytes until `count` are in, the line fails, or `timeout` has passed.
  Bytes Read(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t buf[64];
      const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

 private:
  int fd_ = -1;
};

Bytes Request(std::uint8_t address, std::uint8_t command, std::uint8_t d0 = 0, std::uint8_t d1 = 0,
              std::uint8_t d2 = 0) {
  const RequestBytes r = MakeRequest(address, command, d0, d1, d2);
  return Bytes(r.begin(), r.end());
}

Bytes ValueRequest(std::uint8_t address, std::uint8_t command, double value) {
  RequestBytes r{};
  EncodeValue(value, r);
  CompleteRequest(r, address, command);
  return Bytes(r.begin(), r.end());
}

ReplyBytes AsReply(const Bytes& bytes) {
  ReplyBytes r{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
  return r;
}

Instrument At19200(char kind, std::uint8_t address, std::uint8_t version = 1) {
  Instrument inst = Instrument::Make(kind, address, version);
  inst.baudIndex = 8;
  return inst;
}

std::vector<TrafficEntry> Replies(const std::vector<TrafficEntry>& traffic) {
  std::vector<TrafficEntry> out;
  for (const auto& e : traffic)
    if (e.direction == TrafficEntry::Direction::Reply) out.push_back(e);
  return out;
}

// The traffic log once it holds `count` entries: the last reply byte reaches the reader a
// moment before the simulator has logged it.
std::vector<TrafficEntry> TrafficOf(const LineSimulator& sim, std::size_t count) {
  const auto deadline = Clock::now() + 2s;
  auto traffic = sim.Traffic();
  while (traffic.size() < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    traffic = sim.Traffic();
  }
  return traffic;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class LineSimulatorTest : public testing::Test {
 protected:
  void Start(const std::vector<Instrument>& instruments, speed_t speed = B19200) {
    for (const auto& inst : instruments) sim.AddInstrument(inst);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_TRUE(sim.Running());
    port = std::make_unique<Port>(sim.DevicePath(), speed);
    ASSERT_TRUE(port->Ok()) << sim.DevicePath() << ": " << std::strerror(errno);
  }

  Bytes Exchange(const Bytes& request, std::size_t expect = kReplySize,
                 std::chrono::milliseconds timeout = 1000ms) {
    port->Send(request);
    return port->Read(expect, timeout);
  }

  // Sends a request that must stay unanswered; waits until the simulator has taken it and
  // for well past the time its reply would have begun.
  Bytes SendExpectingSilence(const Bytes& request) {
    const std::size_t before = sim.Requests().size();
    port->Send(request);
    EXPECT_TRUE(sim.WaitForRequests(before + 1, 2000ms));
    return port->Read(kReplySize, 100ms);
  }

  LineSimulator sim;
  std::unique_ptr<Port> port;
};

TEST_F(LineSimulatorTest, IdentificationOfEveryKindCarriesKindAndVersion) {
  const char kinds[] = {'I', 'U', 'F', 'P', 'Q', 'Z'};
  std::vector<Instrument> line;
  for (int i = 0; i < 6; ++i)
    line.push_back(At19200(kinds[i], static_cast<std::uint8_t>(i + 1), 10 + i));
  Start(line);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kinds[i]);
    const Bytes got = Exchange(Request(static_cast<std::uint8_t>(i + 1), kCmdReadInfo));
    ASSERT_EQ(got.size(), kReplySize);
    const ReplyBytes reply = AsReply(got);
    EXPECT_TRUE(ReplyChecksumOk(reply));
    EXPECT_EQ(reply[kRepMantissaHigh], static_cast<std::uint8_t>(kinds[i]));
    EXPECT_EQ(reply[kRepExponent], 10 + i);
  }
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].baud, 19200);
  EXPECT_EQ(requests[0].bytes, Request(1, kCmdReadInfo));
}

TEST_F(LineSimulatorTest, InPacketsAReplyComesInOneOrTwoPiecesAtThePacketTime) {
  sim.SetDeliveryPacket(50ms);
  Start({At19200('U', 1, 7)});
  port->Send(Request(1, kCmdReadInfo));
  // What each read gets: 10 characters of 0.52 ms lie across at most one 50 ms boundary, so the
  // program, however late it reads, sees them in one or two pieces.
  Bytes got;
  int reads = 0;
  const auto deadline = Clock::now() + 2s;
  while (got.size() < kReplySize && Clock::now() < deadline) {
    pollfd p{port->Fd(), POLLIN, 0};
    if (::poll(&p, 1, 500) <= 0) break;
    std::uint8_t buf[kReplySize];
    const ssize_t n = ::read(port->Fd(), buf, kReplySize - got.size());
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
    ++reads;
  }
  ASSERT_EQ(got.size(), kReplySize);
  EXPECT_TRUE(ReplyChecksumOk(AsReply(got)));
  EXPECT_EQ(AsReply(got)[kRepExponent], 7);
  EXPECT_LE(reads, 2);
  const auto traffic = TrafficOf(sim, 2);
  ASSERT_EQ(traffic.size(), 2u);
  EXPECT_GE(traffic[1].firstByte, HandedOver(traffic[0].lastByte + 1ms + CharacterTime(19200),
                                             std::chrono::milliseconds(50)));
}

TEST_F(LineSimulatorTest, WrittenParamIsReadBack) {
  Start({At19200('U', 1)});
  EXPECT_TRUE(SendExpectingSilence(ValueRequest(1, kCmdWriteParam3, 100.0)).empty());
  const Bytes got = Exchange(Request(1, kCmdReadParam3));
  ASSERT_EQ(got.size(), kReplySize);
  EXPECT_DOUBLE_EQ(DecodeValue(AsReply(got)), 100.0);
  EXPECT_DOUBLE_EQ(sim.Instruments()[0].params[2], 100.0);
}

TEST_F(LineSimulatorTest, CutRecordedAtAddress250IsStoredByEveryInstrument) {
  Start({At19200('P', 1), At19200('I', 2)});
  sim.WithInstruments([](std::vector<Instrument>& line) {
    line[0].readings[{'I', 'a'}] = 1.25;
    line[1].readings[{'I', 0}] = 4.5;
  });
  EXPECT_TRUE(SendExpectingSilence(Request(kRecordCutAddress, kCmdRecordCut, 7, 0)).empty());

  const struct {
    std::uint8_t address, d0;
    double value;
  } cases[] = {{1, 'a', 1.25}, {2, 0, 4.5}};
  for (const auto& c : cases) {
    const Bytes got = Exchange(Request(c.address, kCmdReadCutCurrent, c.d0));
    ASSERT_EQ(got.size(), kReplySize);
    EXPECT_EQ(got[kRepStatusLow], 7);
    EXPECT_DOUBLE_EQ(DecodeValue(AsReply(got)), c.value);
  }
}

TEST_F(LineSimulatorTest, TextWrittenCharacterByCharacterIsReadBack) {
  Start({At19200('I', 3)});
  const std::uint8_t text[] = {0x8F, 0xE0, 'x'};  // "Пр" in code page 866, then 'x'
  for (std::uint8_t i = 0; i < 3; ++i)
    EXPECT_TRUE(SendExpectingSilence(Request(3, kCmdWriteTextChar, i, text[i])).empty());
  for (std::uint8_t i = 0; i < 3; ++i) {
    const Bytes got = Exchange(Request(3, kCmdReadInfo, i));
    ASSERT_EQ(got.size(), kReplySize);
    EXPECT_EQ(got[kRepMantissaLow], text[i]);
  }
}

TEST_F(LineSimulatorTest, InstrumentListeningAtAnotherRateStaysSilent) {
  Instrument slow = Instrument::Make('P', 1);  // 2400 baud
  Instrument any = Instrument::Make('U', 2);
  any.baudIndex = -1;
  Start({slow, any});

  EXPECT_TRUE(SendExpectingSilence(Request(1, kCmdReadInfo)).empty());
  EXPECT_EQ(Exchange(Request(2, kCmdReadInfo)).size(), kReplySize);

  port->SetSpeed(B2400);
  const Bytes got = Exchange(Request(1, kCmdReadInfo));
  ASSERT_EQ(got.size(), kReplySize);
  EXPECT_EQ(got[kRepMantissaHigh], 'P');
  EXPECT_EQ(sim.Requests().back().baud, 2400);
}

TEST_F(LineSimulatorTest, GarbledRequestsAreLoggedButNotAnswered) {
  Start({At19200('P', 1)});
  Bytes badSum = Request(1, kCmdReadInfo);
  ++badSum[kReqChecksum];
  Bytes badEnd = Request(1, kCmdReadInfo);
  badEnd[kReqEnd] = 0x17;
  EXPECT_TRUE(SendExpectingSilence(badSum).empty());
  EXPECT_TRUE(SendExpectingSilence(badEnd).empty());

  // Noise ahead of a frame is skipped up to the start byte.
  Bytes noisy{0xFF, 0x00, 0x16};
  const Bytes good = Request(1, kCmdReadInfo);
  noisy.insert(noisy.end(), good.begin(), good.end());
  EXPECT_EQ(Exchange(noisy).size(), kReplySize);

  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].bytes, badSum);
  EXPECT_EQ(requests[1].bytes, badEnd);
  EXPECT_EQ(requests[2].bytes, good);
  EXPECT_EQ(Replies(TrafficOf(sim, 4)).size(), 1u);
}

TEST_F(LineSimulatorTest, StaleIncompleteRequestIsDropped) {
  Start({At19200('P', 1)});
  const Bytes good = Request(1, kCmdReadInfo);
  port->Send(Bytes(good.begin(), good.begin() + 4));
  // Dropped once 8 characters at 19200 plus 100 ms have passed without the rest.
  ASSERT_TRUE(sim.WaitForDroppedRequests(1, 2000ms));
  EXPECT_EQ(Exchange(good).size(), kReplySize);
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, good);
}

TEST_F(LineSimulatorTest, EveryFaultDoesWhatItSays) {
  Start({At19200('P', 1)});
  Instrument copy = sim.Instruments()[0];
  RequestBytes req{};
  CompleteRequest(req, 1, kCmdReadInfo);
  const ReplyBytes good = *copy.Handle(req, 0.0);
  const Bytes goodBytes(good.begin(), good.end());

  Bytes badSum = goodBytes;
  ++badSum[kRepChecksum];
  Bytes garbage = goodBytes;
  garbage.insert(garbage.end(), {0xFF, 0xFF, 0xFF});

  struct Case {
    const char* name;
    FaultRule rule;
    Bytes expected;
    std::size_t replyEntries;
  };
  const Case cases[] = {
      {"silent", {.fault = Fault::Silent}, {}, 0},
      {"bad checksum", {.fault = Fault::BadChecksum}, badSum, 1},
      {"short",
       {.fault = Fault::ShortReply, .splitAt = 4},
       Bytes(goodBytes.begin(), goodBytes.begin() + 4),
       1},
      {"garbage", {.fault = Fault::TrailingGarbage, .extraBytes = 3}, garbage, 1},
      {"split", {.fault = Fault::SplitReply, .splitAt = 6}, goodBytes, 2},
      {"split 80 ms", {.fault = Fault::SplitReply, .splitAt = 3, .pauseMs = 80}, goodBytes, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.ClearFaults();
    sim.ClearTraffic();
    sim.AddFault(c.rule);
    port->Send(Request(1, kCmdReadInfo));
    ASSERT_TRUE(sim.WaitForRequests(1, 2000ms));
    EXPECT_EQ(port->Read(c.expected.size(), 2000ms), c.expected);
    const auto replies = Replies(TrafficOf(sim, 1 + c.replyEntries));
    ASSERT_EQ(replies.size(), c.replyEntries);
    if (c.rule.fault == Fault::SplitReply) {
      EXPECT_EQ(replies[0].bytes.size(), static_cast<std::size_t>(c.rule.splitAt));
      // Default: twice the port's inter-byte time-out (5 ms at 19200) plus 20 ms.
      const double pause = c.rule.pauseMs > 0 ? c.rule.pauseMs : 2 * 5 + 20;
      EXPECT_GE(Ms(replies[1].firstByte - replies[0].lastByte), pause);
    }
    // Nothing more of the faulty reply was on its way: the next reply is what comes next.
    port->Send(Request(1, kCmdReadInfo));
    EXPECT_EQ(port->Read(kReplySize, 2000ms), goodBytes);
    // Its bytes can be read before the simulator has logged it: the next case clears the log only
    // once it is in, so that it is not counted there.
    EXPECT_EQ(TrafficOf(sim, 1 + c.replyEntries + 2).size(), 1 + c.replyEntries + 2);
  }
}

TEST_F(LineSimulatorTest, FaultRuleSkipsCountsAndMatchesAddressAndCommand) {
  Start({At19200('P', 1), At19200('U', 2)});
  sim.AddFault(
      {.fault = Fault::BadChecksum, .address = 1, .command = kCmdReadInfo, .skip = 1, .count = 2});
  auto checksumOk = [&](std::uint8_t address, std::uint8_t command) {
    const Bytes got = Exchange(Request(address, command, command == kCmdReadCurrent ? 'a' : 0));
    EXPECT_EQ(got.size(), kReplySize);
    return ReplyChecksumOk(AsReply(got));
  };
  EXPECT_TRUE(checksumOk(1, kCmdReadInfo));     // skipped
  EXPECT_TRUE(checksumOk(2, kCmdReadInfo));     // other address
  EXPECT_TRUE(checksumOk(1, kCmdReadCurrent));  // other command
  EXPECT_FALSE(checksumOk(1, kCmdReadInfo));
  EXPECT_FALSE(checksumOk(1, kCmdReadInfo));
  EXPECT_TRUE(checksumOk(1, kCmdReadInfo));  // count used up
}

TEST_F(LineSimulatorTest, IgnoredWriteLeavesTheInstrumentAsItWas) {
  Start({At19200('U', 1)});
  const double before = sim.Instruments()[0].params[2];
  // The second write of the upper setpoint is lost; the first and the third are taken.
  sim.AddFault({.fault = Fault::IgnoreRequest,
                .address = 1,
                .command = kCmdWriteParam3,
                .skip = 1,
                .count = 1});
  const double values[] = {100.0, 200.0, 300.0};
  const double stored[] = {100.0, 100.0, 300.0};
  ASSERT_NE(before, 100.0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SendExpectingSilence(ValueRequest(1, kCmdWriteParam3, values[i])).empty());
    EXPECT_DOUBLE_EQ(sim.Instruments()[0].params[2], stored[i]);
  }
  // The lost request is in the log like any other.
  EXPECT_EQ(sim.Requests().size(), 3u);
}

TEST_F(LineSimulatorTest, VanishingPortFailsTheProgramsDescriptorWithoutHanging) {
  Start({At19200('P', 1)});
  sim.AddFault({.fault = Fault::Vanish, .splitAt = 3});
  port->Send(Request(1, kCmdReadInfo));
  const Bytes got = port->Read(kReplySize, 1000ms);
  EXPECT_LE(got.size(), 3u);  // a reader that falls behind loses what the hang-up discards
  const auto replies = Replies(sim.Traffic());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].bytes.size(), 3u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), replies[0].bytes.begin()));

  pollfd p{port->Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
  const std::uint8_t byte = 0x10;
  EXPECT_EQ(::write(port->Fd(), &byte, 1), -1);
  EXPECT_EQ(errno, EIO);

  for (int i = 0; i < 100 && sim.Running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(sim.Running());
  sim.Stop();

  // A fresh start gives a working line again.
  sim.ClearFaults();
  std::string error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  Port again(sim.DevicePath(), B19200);
  ASSERT_TRUE(again.Ok());
  again.Send(Request(1, kCmdReadInfo));
  EXPECT_EQ(again.Read(kReplySize, 1000ms).size(), kReplySize);
}

// As with a real port, a new session starts clean: bytes the program left unread are gone.
TEST_F(LineSimulatorTest, ReopenedPortStartsWithoutTheLeftoversOfTheLastSession) {
  Start({At19200('F', 4)});
  sim.AddFault({.fault = Fault::TrailingGarbage, .extraBytes = 3});
  const Bytes first = Exchange(Request(4, kCmdReadFrequency));
  ASSERT_EQ(first.size(), kReplySize);
  ASSERT_EQ(TrafficOf(sim, 2).size(), 2u);  // the garbage is written too
  port.reset();

  port = std::make_unique<Port>(sim.DevicePath(), B19200);
  ASSERT_TRUE(port->Ok());
  // The simulator notices the reopening before it takes the next request, so once that is
  // logged the buffer has been cleared.
  port->Send(Request(4, kCmdReadFrequency));
  ASSERT_TRUE(sim.WaitForRequests(2, 2000ms));
  EXPECT_EQ(port->Read(kReplySize + 1, 300ms), first);
}

TEST_F(LineSimulatorTest, RequestAndReplyTakeTheirLineTime) {
  Start({Instrument::Make('P', 1)}, B2400);
  sim.SetTurnaround(3ms);
  ASSERT_EQ(Exchange(Request(1, kCmdReadInfo)).size(), kReplySize);
  const auto traffic = TrafficOf(sim, 2);
  ASSERT_EQ(traffic.size(), 2u);
  const TrafficEntry& request = traffic[0];
  const TrafficEntry& reply = traffic[1];
  ASSERT_EQ(reply.direction, TrafficEntry::Direction::Reply);
  EXPECT_EQ(reply.baud, 2400);

  const double ct = 10.0 * 1000.0 / 2400;  // ms per character
  EXPECT_NEAR(Ms(request.lastByte - request.firstByte), 8 * ct, 0.01);
  EXPECT_GE(Ms(reply.firstByte - request.lastByte), 3.0);
  EXPECT_GE(Ms(reply.firstByte - request.firstByte), 8 * ct + 3.0);
  // Paced from the first byte on: never faster than the line (slower only as far as a loaded
  // machine makes it, which a test cannot bound).
  EXPECT_GE(Ms(reply.lastByte - reply.firstByte), 9 * ct);
}

}  // namespace
}  // namespace k5861::sim
