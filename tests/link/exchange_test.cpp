// The exchange primitives against a scripted port: how a reply is gathered, what the waits are,
// what opening and closing do.
#include "link/exchange.h"

#include <gtest/gtest.h>

#include "fake_serial_port.h"
#include "link/baud.h"
#include "link/commands.h"

namespace k5861 {
namespace {

using test::FakeLinkRig;
using Bytes = std::vector<std::uint8_t>;

// A good reply: 230.0, status 0 (bytes 1..7 sum to 0x1C2).
const Bytes kGoodReply{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC2, 0x16};

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

class ExchangeTest : public ::testing::Test {
 protected:
  FakeLinkRig rig;
  Link link{rig.Hooks()};
};

struct GatherCase {
  const char* what;
  std::vector<std::optional<Bytes>> reads;
  ReplyFailure failure;  // None: the reply is good
};

// Two read calls at most, which must bring exactly 10 bytes between them.
const GatherCase kGatherCases[] = {
    {"10 at once", {kGoodReply}, ReplyFailure::None},
    {"6 then 4", {Slice(kGoodReply, 0, 6), Slice(kGoodReply, 6, 10)}, ReplyFailure::None},
    {"9 then 1", {Slice(kGoodReply, 0, 9), Slice(kGoodReply, 9, 10)}, ReplyFailure::None},
    {"nothing, then 10", {Bytes{}, kGoodReply}, ReplyFailure::None},
    {"6 then 3", {Slice(kGoodReply, 0, 6), Slice(kGoodReply, 6, 9)}, ReplyFailure::Short},
    {"6 then 5",
     {Slice(kGoodReply, 0, 6), Bytes{0x73, 0xF9, 0xC2, 0x16, 0xFF}},
     ReplyFailure::Short},
    {"nothing twice", {Bytes{}, Bytes{}}, ReplyFailure::TimedOut},
    // A failed call counts as -1: -1 + 10 is not 10.
    {"failed call, then 10", {std::nullopt, kGoodReply}, ReplyFailure::PortLost},
    {"6, then a failed call", {Slice(kGoodReply, 0, 6), std::nullopt}, ReplyFailure::PortLost},
    {"10 with a bad checksum",
     {Bytes{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC3, 0x16}},
     ReplyFailure::BadChecksum},
    {"6 then 4 with a bad checksum",
     {Slice(kGoodReply, 0, 6), Bytes{0x73, 0xF9, 0xC1, 0x16}},
     ReplyFailure::BadChecksum},
};

TEST_F(ExchangeTest, ReplyGatheringInReadReplyAndTransact) {
  for (const bool viaTransact : {false, true}) {
    for (const auto& c : kGatherCases) {
      SCOPED_TRACE(std::string(viaTransact ? "Transact: " : "ReadReply: ") + c.what);
      FakeLinkRig r;
      LinkHooks hooks = r.Hooks();
      // The event's bytes are valid only during the call: each is copied there.
      struct Seen {
        TrafficEvent::Kind kind;
        ReplyFailure failure;
        Bytes bytes;
      };
      std::vector<Seen> seen;
      hooks.traffic = [&seen](const TrafficEvent& event) {
        seen.push_back({event.kind, event.failure, Bytes(event.bytes, event.bytes + event.count)});
      };
      Link l(std::move(hooks));
      l.OpenPort();
      l.SetActivity(7);
      for (const auto& read : c.reads) r.line->reads.push_back(read);
      const bool good = viaTransact ? l.Transact(1, kCmdReadVoltage) : l.ReadReply();
      const bool expectGood = c.failure == ReplyFailure::None;
      EXPECT_EQ(good, expectGood);
      EXPECT_EQ(l.LastReplyFailure(), c.failure);
      // A failed read call keeps the port's reason; the port said hang-up.
      EXPECT_EQ(l.PortLost(), c.failure == ReplyFailure::PortLost);
      EXPECT_TRUE(r.line->reads.empty()) << "a read was left out";
      // Each read asks for a whole reply.
      EXPECT_EQ(r.line->readRequests, std::vector<int>(c.reads.size(), 10));
      EXPECT_EQ(l.Activity(), expectGood ? 8 : 7);
      EXPECT_EQ(r.activity, expectGood ? std::vector<int>{8} : std::vector<int>{});
      if (expectGood) {
        EXPECT_EQ(Bytes(l.ReplyFrame.begin(), l.ReplyFrame.end()), kGoodReply);
      }
      EXPECT_EQ(r.line->writes.size(), viaTransact ? 1u : 0u);
      // The observer sees the request, then the reply or why it failed.
      ASSERT_EQ(seen.size(), viaTransact ? 2u : 1u);
      if (viaTransact) {
        EXPECT_EQ(seen[0].kind, TrafficEvent::Kind::Request);
        EXPECT_EQ(seen[0].bytes, r.line->writes[0]);
      }
      EXPECT_EQ(seen.back().kind,
                expectGood ? TrafficEvent::Kind::Reply : TrafficEvent::Kind::FailedReply);
      EXPECT_EQ(seen.back().failure, c.failure);
      // The observer sees every byte that came, also those of a short reply's second read.
      Bytes came;
      if (c.failure != ReplyFailure::PortLost)
        for (const auto& read : c.reads) came.insert(came.end(), read->begin(), read->end());
      EXPECT_EQ(seen.back().bytes, came);
    }
  }
}

TEST_F(ExchangeTest, SendCommandPausesAfterTheCommandsNobodyAnswers) {
  link.OpenPort();
  struct Case {
    std::uint8_t command;
    std::vector<int> sleeps;
  };
  const Case cases[] = {
      {kCmdWriteAddress, {200}}, {kCmdWriteTextChar, {200}}, {kCmdCalibrateF, {200}},
      {kCmdRecordCut, {200}},    {kCmdReadVoltage, {}},      {kCmdReadInfo, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    rig.sleeps.clear();
    rig.line->writes.clear();
    EXPECT_TRUE(link.SendCommand(1, c.command));
    EXPECT_EQ(rig.line->writes.size(), 1u);
    EXPECT_EQ(rig.sleeps, c.sleeps);
  }
}

TEST_F(ExchangeTest, EveryRequestDropsStrayInputFirst) {
  link.OpenPort();
  rig.line->events.clear();
  link.SendRequest(1, kCmdReadVoltage);
  rig.line->Script({kGoodReply});
  link.Transact(1, kCmdReadVoltage);
  EXPECT_EQ(rig.line->events,
            (std::vector<std::string>{"discard", "write", "pump", "discard", "write"}));
}

TEST_F(ExchangeTest, BadReplyStaysInTheBuffer) {
  const Bytes bad{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC3, 0x16};
  link.OpenPort();
  rig.line->Script({bad});
  EXPECT_FALSE(link.ReadReply());
  EXPECT_EQ(Bytes(link.ReplyFrame.begin(), link.ReplyFrame.end()), bad);
}

TEST_F(ExchangeTest, ActivityWrapsFrom99To0AndIgnoresFailures) {
  link.OpenPort();
  link.SetActivity(98);
  rig.line->Script({kGoodReply, kGoodReply, Bytes{}, Bytes{}, kGoodReply});
  EXPECT_TRUE(link.ReadReply());
  EXPECT_TRUE(link.ReadReply());
  EXPECT_FALSE(link.ReadReply());
  EXPECT_TRUE(link.ReadReply());
  EXPECT_EQ(rig.activity, (std::vector<int>{99, 0, 1}));
  EXPECT_EQ(link.Activity(), 1);
}

TEST_F(ExchangeTest, TransactWaitsFollowTheShownRate) {
  struct Row {
    int baud;
    bool shortFirstRead;
    std::vector<int> sleeps;
  };
  const Row rows[] = {
      {2400, true, {75, 8}},    {2400, false, {75}},   {4800, true, {38, 4}},
      {110, true, {1636, 182}}, {19200, true, {9, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.baud);
    FakeLinkRig r;
    r.baud = row.baud;
    Link l(r.Hooks());
    l.OpenPort();
    if (row.shortFirstRead)
      r.line->Script({Slice(kGoodReply, 0, 6), Slice(kGoodReply, 6, 10)});
    else
      r.line->Script({kGoodReply});
    EXPECT_TRUE(l.Transact(1, kCmdReadVoltage));
    EXPECT_EQ(r.sleeps, row.sleeps);
  }
}

TEST_F(ExchangeTest, ReadReplyDoesNotWait) {
  link.OpenPort();
  rig.line->Script({Slice(kGoodReply, 0, 6), Slice(kGoodReply, 6, 10)});
  EXPECT_TRUE(link.ReadReply());
  EXPECT_TRUE(rig.sleeps.empty());
}

TEST_F(ExchangeTest, SendRequestWritesTheCompletedFrameInOneCall) {
  link.OpenPort();
  ASSERT_TRUE(EncodeValue(100.0, link.RequestFrame));
  EXPECT_TRUE(link.SendRequest(1, kCmdWriteParam3));
  ASSERT_EQ(rig.line->writes.size(), 1u);
  EXPECT_EQ(rig.line->writes[0], (Bytes{0x10, 0x01, 0x83, 0x00, 0x64, 0xF8, 0xE0, 0x16}));

  // Transact takes the address as a plain number and sends it as the address byte.
  link.RequestFrame[kReqD0] = 0;
  rig.line->Script({kGoodReply});
  link.Transact(250, kCmdReadInfo);
  ASSERT_EQ(rig.line->writes.size(), 2u);
  EXPECT_EQ(rig.line->writes[1][kReqAddress], 250);
  EXPECT_EQ(rig.line->writes[1][kReqD1], 0x64) << "d1 is a leftover of the previous request";
}

TEST_F(ExchangeTest, FailedWriteFailsTheExchangeWithoutReading) {
  link.OpenPort();
  rig.line->failWrites = true;
  EXPECT_FALSE(link.SendRequest(1, kCmdReadVoltage));
  rig.line->Script({kGoodReply});
  EXPECT_FALSE(link.Transact(1, kCmdReadVoltage));
  EXPECT_TRUE(rig.line->readRequests.empty());
  EXPECT_TRUE(rig.sleeps.empty());
}

TEST_F(ExchangeTest, ClosedPortFailsEveryPrimitive) {
  rig.line->Script({kGoodReply});
  EXPECT_FALSE(link.Transact(1, kCmdReadVoltage));
  EXPECT_EQ(rig.pumps, 1) << "messages are processed even with the port closed";
  EXPECT_FALSE(link.SendRequest(1, kCmdReadVoltage));
  EXPECT_FALSE(link.ReadReply());
  EXPECT_TRUE(rig.line->writes.empty());
  EXPECT_TRUE(rig.line->readRequests.empty());
  EXPECT_TRUE(rig.line->opens.empty());
}

TEST_F(ExchangeTest, TransactPumpsBeforeTouchingThePort) {
  link.OpenPort();
  // A handler run from the pump stops the exchange: the request never goes out.
  link.Hooks().pumpMessages = [this] { link.ClosePort(); };
  rig.line->Script({kGoodReply});
  EXPECT_FALSE(link.Transact(1, kCmdReadVoltage));
  EXPECT_TRUE(rig.line->writes.empty());
  EXPECT_FALSE(link.PortOpen());
}

TEST_F(ExchangeTest, OpenPortConfiguresOnceUntilClosed) {
  EXPECT_FALSE(link.PortOpen());
  EXPECT_NO_THROW(link.OpenPort());
  EXPECT_TRUE(link.PortOpen());
  rig.baud = 19200;
  rig.portName = "COM7";
  EXPECT_NO_THROW(link.OpenPort());
  ASSERT_EQ(rig.line->opens.size(), 1u) << "an open port is neither reopened nor reconfigured";
  EXPECT_EQ(rig.line->opens[0].name, "COM2");
  EXPECT_EQ(rig.line->opens[0].baud, 2400);
  const SerialTimeouts t = rig.line->opens[0].timeouts;
  EXPECT_EQ(t.readInterval, 42);
  EXPECT_EQ(t.readTotalMultiplier * 10 + t.readTotalConstant, 242);
  EXPECT_EQ(t.writeTotalMultiplier * 8 + t.writeTotalConstant, 114);

  link.ClosePort();
  EXPECT_NO_THROW(link.OpenPort());
  ASSERT_EQ(rig.line->opens.size(), 2u);
  EXPECT_EQ(rig.line->opens[1].name, "COM7");
  EXPECT_EQ(rig.line->opens[1].baud, 19200);
  EXPECT_EQ(rig.line->opens[1].timeouts.readInterval, 5);
}

TEST_F(ExchangeTest, UnopenablePortRaisesTheOperatorError) {
  struct Row {
    const char* what;
    std::string name;
    bool refuse;
    std::size_t openCalls;
  };
  const Row rows[] = {{"no port selected", "", false, 0}, {"port refuses", "COM9", true, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FakeLinkRig r;
    r.portName = row.name;
    r.line->refuseOpen = row.refuse;
    Link l(r.Hooks());
    try {
      l.OpenPort();
      ADD_FAILURE() << "no error raised";
    } catch (const OperatorError& e) {
      // The designed text first, then the path, the reason and what to do.
      EXPECT_EQ(e.what(), PortOpenMessage(row.name, l.LastError()));
      EXPECT_EQ(std::string(e.what()).rfind(std::string(kPortOpenError) + "\n", 0), 0u) << e.what();
    }
    EXPECT_EQ(l.LastError().kind, SerialErrorKind::NotFound);
    EXPECT_FALSE(l.PortOpen());
    EXPECT_EQ(r.line->opens.size(), row.openCalls);
    EXPECT_FALSE(l.Transact(1, kCmdReadInfo));
    EXPECT_TRUE(r.line->writes.empty());
  }
}

TEST(ExchangeText, OpenErrorSpellsComInCyrillic) {
  // С, О, М are Cyrillic letters in this message, not the Latin C, O, M.
  EXPECT_EQ(std::string(kPortOpenError),
            "\u041E\u0448\u0438\u0431\u043A\u0430 "
            "\u043F\u043E\u0434\u043A\u043B\u044E\u0447\u0435\u043D\u0438\u044F "
            "\u043A \u0421\u041E\u041C-\u043F\u043E\u0440\u0442\u0443");
}

TEST_F(ExchangeTest, ClosePortOrderAndRepeat) {
  link.OpenPort();
  rig.line->events.clear();
  link.ClosePort();
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(rig.line->events, (std::vector<std::string>{"stopTimer", "close", "portClosed"}));
  rig.line->events.clear();
  link.ClosePort();  // already closed: only the window side
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(rig.line->events, (std::vector<std::string>{"stopTimer", "portClosed"}));
  EXPECT_EQ(rig.line->closes, 1);
}

TEST_F(ExchangeTest, MissingBaudHookFallsBackToTheDefaultRate) {
  LinkHooks hooks = rig.Hooks();
  hooks.baudRate = nullptr;
  Link l(hooks);
  l.OpenPort();
  ASSERT_EQ(rig.line->opens.size(), 1u);
  EXPECT_EQ(rig.line->opens[0].baud, 2400);
}

}  // namespace
}  // namespace k5861

namespace k5861 {
namespace {

// A good reply to `command` that names `address` in its bytes 1 and 2 (230.0, status 0).
Bytes ReplyNaming(std::uint8_t address, std::uint8_t command) {
  Bytes reply{0x10, address, command, 0x00, 0x00, 0x00, 0x73, 0xF9, 0x00, 0x16};
  for (std::size_t i = 1; i <= 7; ++i) reply[8] = static_cast<std::uint8_t>(reply[8] + reply[i]);
  return reply;
}

// The reply to a voltage request to address 1, checked or not: the window's and the one-shot
// commands' link takes any bytes 1 and 2; the services' checks refuse another's reply.
TEST_F(ExchangeTest, RepliesOfAnotherInstrumentAreRefusedOnlyWhenChecked) {
  struct Case {
    const char* what;
    ReplyChecks checks;
    Bytes reply;
    ReplyFailure failure;
  };
  const ReplyChecks designed{};
  const ReplyChecks others{.settle = true, .requireEcho = false, .refuseOthers = true};
  const ReplyChecks echoing{.settle = true, .requireEcho = true, .refuseOthers = true};
  const Case cases[] = {
      {"designed: another address", designed, ReplyNaming(40, kCmdReadVoltage), ReplyFailure::None},
      {"designed: anything in 1 and 2", designed, ReplyNaming(0, 0), ReplyFailure::None},
      {"others: its own", others, ReplyNaming(1, kCmdReadVoltage), ReplyFailure::None},
      {"others: another address, the same command", others, ReplyNaming(40, kCmdReadVoltage),
       ReplyFailure::Stray},
      // An instrument not known to repeat the request keeps the designed acceptance.
      {"others: neither repeated", others, ReplyNaming(0, 0), ReplyFailure::None},
      {"echoing: its own", echoing, ReplyNaming(1, kCmdReadVoltage), ReplyFailure::None},
      {"echoing: another command", echoing, ReplyNaming(1, kCmdReadInfo), ReplyFailure::Stray},
      {"echoing: another address", echoing, ReplyNaming(2, kCmdReadInfo), ReplyFailure::Stray},
  };
  link.OpenPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TrafficEvent::Kind> kinds;
    link.Hooks().traffic = [&kinds](const TrafficEvent& event) { kinds.push_back(event.kind); };
    link.SetReplyChecks(c.checks);
    link.SendRequest(1, kCmdReadVoltage);
    rig.line->reads.clear();
    rig.line->Script({c.reply});
    EXPECT_EQ(link.ReadReply(), c.failure == ReplyFailure::None);
    EXPECT_EQ(link.LastReplyFailure(), c.failure);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1], c.failure == ReplyFailure::None ? TrafficEvent::Kind::Reply
                                                        : TrafficEvent::Kind::FailedReply);
  }
}

// After a failed read the checked link waits for a quiet line before the next request, and
// drops what comes meanwhile; unchecked, or after a good read, it writes at once.
TEST_F(ExchangeTest, ASettledLineDropsWhatComesAfterAFailedRead) {
  link.OpenPort();
  std::vector<int> droppedCounts;
  link.Hooks().traffic = [&](const TrafficEvent& event) {
    if (event.kind == TrafficEvent::Kind::Dropped) droppedCounts.push_back(event.count);
  };
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "designed");
    droppedCounts.clear();
    link.SetReplyChecks({.settle = checked, .requireEcho = false, .refuseOthers = false});
    link.SendRequest(1, kCmdReadVoltage);
    rig.line->reads.clear();
    rig.line->Script({Bytes{}, Bytes{}});  // a time-out
    EXPECT_FALSE(link.ReadReply());
    // The late reply, then silence.
    rig.line->Script({ReplyNaming(1, kCmdReadVoltage), Bytes{}});
    rig.line->events.clear();
    link.SendRequest(1, kCmdReadVoltage);
    if (checked) {
      EXPECT_EQ(droppedCounts, std::vector<int>{10});
      EXPECT_EQ(rig.line->events, (std::vector<std::string>{"discard", "write"}));
      // After a good read the next request does not wait.
      rig.line->reads.clear();
      rig.line->Script({ReplyNaming(1, kCmdReadVoltage), ReplyNaming(1, kCmdReadVoltage)});
      EXPECT_TRUE(link.ReadReply());
      const std::size_t readsBefore = rig.line->readRequests.size();
      link.SendRequest(1, kCmdReadVoltage);
      EXPECT_EQ(rig.line->readRequests.size(), readsBefore);
    } else {
      EXPECT_TRUE(droppedCounts.empty());
      // The late reply is still there: the designed link reads it as the next reply.
      EXPECT_TRUE(link.ReadReply());
    }
  }
}

TEST(SettleTime, IsTheReplysLineTimeAndTheTurnaroundAllowance) {
  struct Case {
    int baud, ms;
  };
  const Case cases[] = {{19200, 5 + 30}, {2400, 42 + 30}, {110, 909 + 30}};
  for (const Case& c : cases) EXPECT_EQ(SettleQuietMs(c.baud), c.ms) << c.baud;
}

}  // namespace
}  // namespace k5861
