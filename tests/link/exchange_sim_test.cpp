// The exchange primitives over a pseudo-terminal against the line simulator: the real port
// layer, the real time-outs, replies that arrive in pieces, and a port that disappears.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "link/baud.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "sim/line_simulator.h"

namespace k5861 {
namespace {

using sim::Fault;
using sim::FaultRule;

constexpr std::uint8_t kAddress = 1;

// The real port, with the count of every Read call noted so that a test can see how a reply
// was gathered.
class RecordingPort final : public SerialPort {
 public:
  RecordingPort(std::unique_ptr<SerialPort> port, std::vector<int>* reads)
      : port_(std::move(port)), reads_(reads) {}
  int Read(std::uint8_t* buffer, int count) override {
    const int n = port_->Read(buffer, count);
    reads_->push_back(n);
    return n;
  }
  int Write(const std::uint8_t* data, int count) override { return port_->Write(data, count); }
  void DiscardInput() override { port_->DiscardInput(); }
  SerialError LastError() const override { return port_->LastError(); }

 private:
  std::unique_ptr<SerialPort> port_;
  std::vector<int>* reads_;
};

class ExchangeSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto voltmeter = sim::Instrument::Make('U', kAddress, 3);
    voltmeter.baudIndex = -1;  // answers at any rate
    line.AddInstrument(voltmeter);
    std::string error;
    ASSERT_TRUE(line.Start(&error)) << error;
  }

  LinkHooks Hooks() {
    LinkHooks hooks;
    hooks.portName = [this] { return line.DevicePath(); };
    hooks.baudRate = [this] { return baud; };
    hooks.activity = [this](int position) { activity.push_back(position); };
    hooks.openPort = [this](const std::string& name, int rate, const SerialTimeouts& timeouts,
                            SerialError* error) -> std::unique_ptr<SerialPort> {
      auto port = OpenSerialPort(name, rate, timeoutsOverride.value_or(timeouts), error);
      if (!port) return nullptr;
      return std::make_unique<RecordingPort>(std::move(port), &reads);
    };
    return hooks;
  }

  sim::LineSimulator line;
  int baud = 1200;
  std::optional<SerialTimeouts> timeoutsOverride;
  std::vector<int> reads;
  std::vector<int> activity;
};

// The slow rate is 600 baud: 110 takes two seconds an exchange here, and what is particular to
// it (the port's settings, the waits worked out from the rate) is checked at every rate by the
// port's and the rate's own tests.
TEST_F(ExchangeSimTest, IdentificationAtSlowMiddleAndFastRates) {
  for (const int rate : {600, 2400, 19200}) {
    SCOPED_TRACE(rate);
    baud = rate;
    Link link(Hooks());
    link.OpenPort();
    link.RequestFrame[kReqD0] = 0;
    ASSERT_TRUE(link.Transact(kAddress, kCmdReadInfo));
    EXPECT_EQ(link.ReplyFrame[kRepMantissaHigh], 'U');
    EXPECT_EQ(link.ReplyFrame[kRepExponent], 3);
    const auto requests = line.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().baud, rate) << "the port did not run at the shown rate";
    EXPECT_EQ(requests.back().bytes,
              (std::vector<std::uint8_t>{0x10, 0x01, 0x9E, 0x00, 0x00, 0x00, 0x9F, 0x16}));
  }
}

// The line's own word on when a written request reaches its log: at once where it says so (the
// line inside the program), else once its bytes are through. The tests that wait for a written
// request before going on (the noted write pauses) count on it: one request too many to wait for
// waits out the whole time-out at every pause.
TEST_F(ExchangeSimTest, WrittenRequestReachesTheLogWhenTheLineSays) {
  baud = 19200;
  Link link(Hooks());
  link.OpenPort();
  link.RequestFrame[kReqD0] = 3;
  link.RequestFrame[kReqD1] = 'A';
  ASSERT_TRUE(link.SendRequest(kAddress, kCmdWriteTextChar));
  if (line.LogsRequestsAsWritten()) {
    EXPECT_EQ(line.Requests().size(), 1u);
  }
  ASSERT_TRUE(line.WaitForRequests(1, std::chrono::seconds(2)));
  const auto requests = line.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes[2], kCmdWriteTextChar);
  EXPECT_EQ(requests[0].bytes[3], 3);
}

// At 1200 baud a 10-byte read may take 283 ms and the inter-byte time-out is 83 ms. The head
// of a split reply is in ~110 ms after the request; a 240 ms pause puts the tail at ~350 ms:
// well past the first read's interval time-out and well inside the second read's total one,
// whether the first read starts at once (ReadReply) or after the 150 ms wait (Transact).
TEST_F(ExchangeSimTest, ReplyInTwoPiecesIsAssembled) {
  line.AddFault({.fault = Fault::SplitReply, .count = 2, .splitAt = 6, .pauseMs = 240});
  Link link(Hooks());
  link.OpenPort();

  ASSERT_TRUE(link.SendRequest(kAddress, kCmdReadVoltage));
  EXPECT_TRUE(link.ReadReply());
  EXPECT_EQ(reads, (std::vector<int>{6, 4}));

  reads.clear();
  EXPECT_TRUE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_EQ(reads, (std::vector<int>{6, 4}));
  const auto sent = EncodeMantissaExponent(line.Instruments()[0].readings.at({'U', 0}));
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(DecodeValue(link.ReplyFrame), std::ldexp(sent->mantissa, sent->exponent));
  EXPECT_EQ(activity, (std::vector<int>{1, 2}));
}

TEST_F(ExchangeSimTest, ReplyOnlyOnTheSecondReadIsAccepted) {
  // The reply starts after the first read's whole time-out (283 ms) and ends inside the second's.
  line.SetTurnaround(std::chrono::milliseconds(320));
  Link link(Hooks());
  link.OpenPort();
  ASSERT_TRUE(link.SendRequest(kAddress, kCmdReadVoltage));
  EXPECT_TRUE(link.ReadReply());
  EXPECT_EQ(reads, (std::vector<int>{0, 10}));
}

TEST_F(ExchangeSimTest, IncompleteReplyFails) {
  line.AddFault({.fault = Fault::ShortReply, .splitAt = 9});
  Link link(Hooks());
  link.OpenPort();
  EXPECT_FALSE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_EQ(reads, (std::vector<int>{9, 0}));
  EXPECT_TRUE(activity.empty());
  // The line is clean again: the next exchange is good.
  EXPECT_TRUE(link.Transact(kAddress, kCmdReadVoltage));
}

TEST_F(ExchangeSimTest, SurplusBytesAreDroppedBeforeTheNextRequest) {
  // Three bytes behind a good reply; by the next request they are in the driver's buffer (the
  // line has sent them, as it has a poll interval later), and the request drops them: the next
  // reply is read from its start.
  line.AddFault({.fault = Fault::TrailingGarbage, .extraBytes = 3});
  Link link(Hooks());
  link.OpenPort();
  EXPECT_TRUE(link.Transact(kAddress, kCmdReadVoltage));
  ASSERT_TRUE(line.WaitForReplies(1, std::chrono::seconds(5)));
  // The next request comes a poll interval after the reply, as the window's does: the garbage
  // is in the driver's buffer by then (the in-process line logs a reply as soon as it is queued).
  std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMs(baud)));
  EXPECT_TRUE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_EQ(link.ReplyFrame[0], kStartByte);
  EXPECT_EQ(link.LastReplyFailure(), ReplyFailure::None);
  EXPECT_EQ(activity, (std::vector<int>{1, 2}));
}

TEST_F(ExchangeSimTest, BadChecksumFailsAndLeavesTheCounter) {
  line.AddFault({.fault = Fault::BadChecksum});
  Link link(Hooks());
  link.OpenPort();
  link.SetActivity(99);
  EXPECT_FALSE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_EQ(link.Activity(), 99);
  EXPECT_TRUE(activity.empty());
  EXPECT_EQ(link.ReplyFrame[kRepChecksum],
            static_cast<std::uint8_t>(ReplyChecksum(link.ReplyFrame) + 1))
      << "the bad reply stays in the buffer";
  EXPECT_TRUE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_EQ(link.Activity(), 0);
}

TEST_F(ExchangeSimTest, UnopenablePortsRaiseTheOperatorError) {
  Link holder(Hooks());
  holder.OpenPort();
  struct Row {
    std::string name;
    SerialErrorKind kind;
    const char* advice;  // the line that says what to do
  };
  const Row rows[] = {
      {"", SerialErrorKind::NotFound, "Порт не выбран: выберите его в списке портов."},
#ifdef _WIN32
      {"/dev/k5861-no-such-port", SerialErrorKind::NotFound, "Адаптер отключён или переименован?"},
#else
      {"/dev/k5861-no-such-port", SerialErrorKind::NotFound,
       "/dev/k5861-no-such-port: No such file or directory\nАдаптер отключён или переименован?"},
#endif
      {"/dev/zero", SerialErrorKind::NotAPort,
       "/dev/zero: not a serial port\nЭто не последовательный порт: выберите другой."},
      {line.DevicePath(), SerialErrorKind::Busy, "Порт занят другой программой"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LinkHooks hooks;  // the real port layer, no test hooks around it
    hooks.portName = [name = row.name] { return name; };
    hooks.baudRate = [] { return 2400; };
    Link link(hooks);
    try {
      link.OpenPort();
      ADD_FAILURE() << "opened";
    } catch (const OperatorError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(std::string(kPortOpenError) + "\n", 0), 0u) << text;
      EXPECT_NE(text.find(row.advice), std::string::npos) << text;
    }
    EXPECT_EQ(link.LastError().kind, row.kind) << SerialErrorName(link.LastError().kind);
    EXPECT_FALSE(link.PortOpen());
  }
  // The holder's port works on; once it lets go, another link may take the port.
  EXPECT_TRUE(holder.Transact(kAddress, kCmdReadVoltage));
  holder.ClosePort();
  Link next(Hooks());
  EXPECT_NO_THROW(next.OpenPort());
  EXPECT_TRUE(next.Transact(kAddress, kCmdReadVoltage));
}

TEST_F(ExchangeSimTest, VanishingPortFailsQuicklyAndStaysFailed) {
  // Time-outs of seconds: a read that waited for them would end with 0 bytes, not a failure.
  timeoutsOverride = SerialTimeouts{3000, 20, 5000, 9, 5000};
  // At 300 baud the three bytes before the port goes are 33 ms apart, so the waiting read has
  // surely taken the first of them.
  baud = 300;
  line.AddFault({.fault = Fault::Vanish, .splitAt = 3});
  Link link(Hooks());
  link.OpenPort();
  ASSERT_TRUE(link.SendRequest(kAddress, kCmdReadVoltage));
  EXPECT_FALSE(link.ReadReply());
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_GE(reads[0], 1) << "what came before the port vanished is returned";
  EXPECT_LE(reads[0], 3);
  EXPECT_EQ(reads[1], -1);
  EXPECT_FALSE(link.Transact(kAddress, kCmdReadVoltage));
  EXPECT_FALSE(link.SendRequest(kAddress, kCmdReadVoltage));
  EXPECT_EQ(reads.size(), 2u) << "the lost port is read again";
  EXPECT_TRUE(activity.empty());
  link.ClosePort();
  EXPECT_FALSE(link.PortOpen());
}

}  // namespace
}  // namespace k5861
