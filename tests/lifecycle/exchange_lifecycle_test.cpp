// The exchange's life without a window: start with its identification and search, the poll
// ticks, a port that hangs up, the looks for its device, and stop, against a scripted line and an
// owner that notes what it was asked to do.
#include "lifecycle/exchange_lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame.h"
#include "polling/poll_fakes.h"
#include "service/identify.h"

namespace k5861::test {
namespace {

// The line behind the port: who answers at which address, and whether the adapter is there.
struct Line {
  struct Device {
    char kind;
    std::uint8_t version;
  };
  std::map<std::uint8_t, Device> devices;
  bool pulled = false;       // reads and writes fail as those of a pulled adapter do
  bool refusesOpen = false;  // the port does not open (absent, busy)
  int opens = 0;
  std::vector<RequestBytes> written;

  std::vector<std::uint8_t> Commands() const {
    std::vector<std::uint8_t> commands;
    for (const RequestBytes& request : written) commands.push_back(request[kReqCommand]);
    return commands;
  }
};

class LinePort : public SerialPort {
 public:
  explicit LinePort(std::shared_ptr<Line> line) : line_(std::move(line)) {}

  int Write(const std::uint8_t* data, int count) override {
    if (line_->pulled) return -1;
    RequestBytes request{};
    std::copy_n(data, std::min<int>(count, static_cast<int>(request.size())), request.begin());
    line_->written.push_back(request);
    const auto device = line_->devices.find(request[kReqAddress]);
    if (device == line_->devices.end()) return count;  // nobody there: silence
    const Bytes reply = request[kReqCommand] == kCmdReadInfo
                            ? ReplyFrameBytes(0, 0, static_cast<std::uint8_t>(device->second.kind),
                                              device->second.version)
                            : ValueReply(0, 3, 0);
    pending_.insert(pending_.end(), reply.begin(), reply.end());
    return count;
  }

  int Read(std::uint8_t* buffer, int count) override {
    if (line_->pulled) return -1;
    const int n = std::min<int>(count, static_cast<int>(pending_.size()));
    std::copy_n(pending_.begin(), n, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + n);
    return n;
  }

  void DiscardInput() override { pending_.clear(); }

  SerialError LastError() const override {
    SerialError error;
    if (line_->pulled) {
      error.kind = SerialErrorKind::HangUp;
      error.code = 5;
    }
    return error;
  }

 private:
  std::shared_ptr<Line> line_;
  Bytes pending_;
};

// The window's part, noted: every call in order by name, and what it was given.
class NotingOwner : public ExchangeOwner {
 public:
  std::uint8_t address = 0;
  RecordingView view;
  // What the operator's search does; none: declined.
  std::function<std::optional<std::uint8_t>()> search = [] { return std::nullopt; };
  // What a new address does to the exchange (the window's address box stops it).
  std::function<void()> onNewAddress;
  std::vector<std::string> calls;
  std::string lostPort;
  SerialError lostError;
  std::string selectedPort;
  bool pollTicks = false;  // the poll ticks run
  bool lookTicks = false;  // the look ticks run

  std::uint8_t ExchangeAddress() const override { return address; }
  PollView& ExchangeView() override {
    view.address = address;  // the window's view addresses what its address box shows
    return view;
  }
  std::optional<std::uint8_t> SearchLine() override {
    calls.push_back("SearchLine");
    return search();
  }
  void MoveToAddress(std::uint8_t found) override {
    calls.push_back("MoveToAddress");
    const bool changed = found != address;
    address = found;
    if (changed && onNewAddress) onNewAddress();
  }
  void ShowNotFound() override { calls.push_back("ShowNotFound"); }
  void ShowPortHeld() override { calls.push_back("ShowPortHeld"); }
  void RunPollTicks() override {
    calls.push_back("RunPollTicks");
    pollTicks = true;
  }
  void PausePollTicks() override { pollTicks = false; }
  void ResumePollTicks() override { pollTicks = true; }
  void StartLookTicks() override {
    calls.push_back("StartLookTicks");
    lookTicks = true;
  }
  void StopLookTicks() override { lookTicks = false; }
  void PollingStarted() override { calls.push_back("PollingStarted"); }
  void StartFailed() override { calls.push_back("StartFailed"); }
  void ExchangeStopped() override { calls.push_back("ExchangeStopped"); }
  void ConnectionLost(const std::string& port, const SerialError& error) override {
    calls.push_back("ConnectionLost");
    lostPort = port;
    lostError = error;
  }
  void SelectPort(const std::string& path) override {
    calls.push_back("SelectPort");
    selectedPort = path;
  }
};

// A machine on a scripted line, its port a file of the test's own that comes and goes with the
// adapter.
class ExchangeLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    portPath = (std::filesystem::temp_directory_path() /
                ("k5861-lifecycle-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                   .string();
    PlugIn();
    LinkHooks& hooks = link.Hooks();
    hooks.portName = [this] { return portPath; };
    hooks.baudRate = [] { return 19200; };
    hooks.sleepMs = [](int) {};
    hooks.openPort = [this](const std::string&, int, const SerialTimeouts&,
                            SerialError* error) -> std::unique_ptr<SerialPort> {
      if (line->refusesOpen) {
        error->kind = SerialErrorKind::Busy;
        return nullptr;
      }
      ++line->opens;
      return std::make_unique<LinePort>(line);
    };
  }
  void TearDown() override { std::filesystem::remove(portPath); }

  void PlugIn() {
    std::ofstream(portPath).put('\n');
    line->pulled = false;
  }
  void PullOut() {
    std::filesystem::remove(portPath);
    line->pulled = true;
  }

  // A start that identifies `kind` at the owner's address; the calls noted so far forgotten.
  void StartPolling(char kind = 'U', std::uint8_t version = 4) {
    line->devices[owner.address] = {kind, version};
    machine.Start();
    ASSERT_EQ(machine.State(), ExchangeState::Polling);
    owner.calls.clear();
    line->written.clear();
  }

  std::string portPath;
  std::shared_ptr<Line> line = std::make_shared<Line>();
  Link link;
  NotingOwner owner;
  ExchangeLifecycle machine{link, owner};
};

TEST_F(ExchangeLifecycleTest, StartIdentifiesThenPollsOneHalfExchangeATick) {
  owner.address = 3;
  line->devices[3] = {'U', 17};
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  machine.Start();

  EXPECT_EQ(machine.State(), ExchangeState::Polling);
  EXPECT_TRUE(link.PortOpen());
  EXPECT_EQ(machine.Kind(), 'U');
  EXPECT_EQ(machine.Version(), 17);
  EXPECT_EQ(machine.Port(), portPath);
  EXPECT_FALSE(machine.DeviceFound()) << "no search was needed";
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"PollingStarted", "RunPollTicks", "ShowPortHeld"}));
  EXPECT_TRUE(owner.pollTicks);
  EXPECT_EQ(line->Commands(), std::vector<std::uint8_t>{kCmdReadInfo});

  // A tick sends, the next reads; each leaves the ticks running for the next.
  line->written.clear();
  machine.PollTick();
  EXPECT_TRUE(machine.Poll().AwaitingReply);
  EXPECT_TRUE(owner.pollTicks);
  ASSERT_EQ(line->written.size(), 1u);
  EXPECT_EQ(line->written[0][kReqCommand], kCmdReadVoltage);
  EXPECT_EQ(line->written[0][kReqAddress], 3);
  machine.PollTick();
  EXPECT_FALSE(machine.Poll().AwaitingReply);
  EXPECT_EQ(machine.Poll().PollStage, kStageRatios);
  EXPECT_EQ(owner.view.fields.count(Field::Ua), 1u);
  EXPECT_EQ(line->written.size(), 1u) << "the reading tick sends nothing";
}

TEST_F(ExchangeLifecycleTest, StartWhileThePortIsOpenChangesNothing) {
  StartPolling('P');
  machine.PollTick();
  const PollState before = machine.Poll();
  const int opens = line->opens;
  machine.Start();
  EXPECT_EQ(machine.Poll().PollSubStep, before.PollSubStep);
  EXPECT_EQ(machine.Poll().AwaitingReply, before.AwaitingReply);
  EXPECT_EQ(line->opens, opens);
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(line->written.size(), 1u) << "only the tick's request";
}

TEST_F(ExchangeLifecycleTest, StartAfterAStopBetweenRequestAndReplyBeginsWithASend) {
  StartPolling('P');
  machine.PollTick();
  ASSERT_TRUE(machine.Poll().AwaitingReply);
  machine.Stop();
  machine.Start();
  EXPECT_FALSE(machine.Poll().AwaitingReply);
  EXPECT_EQ(machine.Poll().PollStage, kStageMeasurements);
  EXPECT_EQ(machine.Poll().PollSubStep, 0);
}

TEST_F(ExchangeLifecycleTest, SilentAddressOffersTheSearch) {
  struct Case {
    const char* what;
    std::optional<std::uint8_t> found;
    ExchangeState state;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"declined",
       std::nullopt,
       ExchangeState::Stopped,
       {"SearchLine", "ShowNotFound", "StartFailed"}},
      {"found at 12",
       12,
       ExchangeState::Polling,
       {"SearchLine", "MoveToAddress", "ExchangeStopped", "ShowPortHeld", "PollingStarted",
        "RunPollTicks", "ShowPortHeld"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.address = 0;
    owner.calls.clear();
    line->devices = {{12, {'I', 2}}};
    // The search finds what answers, as the search dialog does, and leaves its reply in the link.
    owner.search = [&]() -> std::optional<std::uint8_t> {
      if (c.found && service::Identify(link, *c.found)) return c.found;
      return std::nullopt;
    };
    owner.onNewAddress = [&] { machine.Stop(); };
    machine.Start();
    EXPECT_EQ(machine.State(), c.state);
    EXPECT_EQ(owner.calls, c.calls);
    EXPECT_EQ(machine.DeviceFound(), c.found.has_value());
    EXPECT_EQ(link.PortOpen(), c.found.has_value());
    if (c.found) {
      EXPECT_EQ(owner.address, *c.found);
      EXPECT_EQ(machine.Kind(), 'I');
      EXPECT_EQ(machine.Version(), 2);
    }
    machine.Stop();
  }
}

TEST_F(ExchangeLifecycleTest, PortThatDoesNotOpenEndsTheStartStopped) {
  line->refusesOpen = true;
  line->devices[0] = {'U', 1};
  EXPECT_THROW(machine.Start(), OperatorError);
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  EXPECT_FALSE(owner.pollTicks);
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(machine.Kind(), 0);
}

TEST_F(ExchangeLifecycleTest, TickWithThePortClosedDoesNothing) {
  StartPolling();
  link.ClosePort();  // closed behind the machine's back, as the window's exit does
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  owner.pollTicks = true;  // a tick already queued
  const PollState before = machine.Poll();
  machine.PollTick();
  EXPECT_TRUE(owner.pollTicks) << "the ticks are left alone";
  EXPECT_EQ(machine.Poll().PollSubStep, before.PollSubStep);
  EXPECT_EQ(machine.Poll().AwaitingReply, before.AwaitingReply);
  EXPECT_TRUE(line->written.empty());
}

TEST_F(ExchangeLifecycleTest, HangUpInATickIsLostThenTheDeviceIsLookedForUntilItIsBack) {
  StartPolling('U', 4);
  machine.PollTick();
  machine.PollTick();
  PullOut();
  machine.PollTick();

  EXPECT_EQ(machine.State(), ExchangeState::Lost);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(owner.pollTicks);
  EXPECT_TRUE(owner.lookTicks);
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"ExchangeStopped", "ConnectionLost", "StartLookTicks"}));
  EXPECT_EQ(owner.lostPort, portPath);
  EXPECT_EQ(owner.lostError.kind, SerialErrorKind::HangUp);

  // Away: a look opens nothing and does not wait.
  const int opens = line->opens;
  owner.calls.clear();
  machine.LookTick();
  EXPECT_EQ(line->opens, opens);
  EXPECT_EQ(machine.State(), ExchangeState::Lost);
  EXPECT_TRUE(owner.calls.empty());

  // Back, but nobody answers yet: opened, found silent, closed again; still looking.
  PlugIn();
  line->devices.clear();
  line->written.clear();
  machine.LookTick();
  EXPECT_EQ(line->opens, opens + 1);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(machine.State(), ExchangeState::Lost);
  EXPECT_TRUE(owner.lookTicks);
  EXPECT_EQ(line->Commands(), std::vector<std::uint8_t>{kCmdReadInfo}) << "no search";

  // Answering: identified afresh and polled from the start of a cycle.
  line->devices[0] = {'I', 9};
  line->written.clear();
  owner.calls.clear();
  machine.LookTick();
  EXPECT_EQ(machine.State(), ExchangeState::Polling);
  EXPECT_FALSE(owner.lookTicks);
  EXPECT_TRUE(owner.pollTicks);
  EXPECT_EQ(machine.Kind(), 'I');
  EXPECT_EQ(machine.Version(), 9);
  EXPECT_EQ(owner.selectedPort, portPath);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"SelectPort", "PollingStarted", "RunPollTicks",
                                                   "ShowPortHeld"}));
  EXPECT_EQ(machine.Poll().PollStage, kStageMeasurements);
  EXPECT_FALSE(machine.Poll().AwaitingReply);
  machine.PollTick();
  EXPECT_EQ(line->Commands(), (std::vector<std::uint8_t>{kCmdReadInfo, kCmdReadCurrent}));
}

TEST_F(ExchangeLifecycleTest, StopEndsTheLooksAndALaterLookDoesNothing) {
  StartPolling();
  PullOut();
  machine.PollTick();
  ASSERT_EQ(machine.State(), ExchangeState::Lost);
  machine.Stop();
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  EXPECT_FALSE(owner.lookTicks);

  PlugIn();
  const int opens = line->opens;
  machine.LookTick();  // one already queued when the stop came
  EXPECT_EQ(line->opens, opens);
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
}

TEST_F(ExchangeLifecycleTest, StartWhileLostEndsTheLooksAndStartsAfresh) {
  StartPolling();
  PullOut();
  machine.PollTick();
  ASSERT_EQ(machine.State(), ExchangeState::Lost);
  PlugIn();
  machine.Start();
  EXPECT_EQ(machine.State(), ExchangeState::Polling);
  EXPECT_FALSE(owner.lookTicks);
}

TEST_F(ExchangeLifecycleTest, StopKeepsKindAndVersionAndMayComeWhenNothingRuns) {
  machine.Stop();
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  StartPolling('Q', 7);
  machine.Stop();
  EXPECT_EQ(machine.State(), ExchangeState::Stopped);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(owner.pollTicks);
  EXPECT_EQ(machine.Kind(), 'Q');
  EXPECT_EQ(machine.Version(), 7);
}

}  // namespace
}  // namespace k5861::test
