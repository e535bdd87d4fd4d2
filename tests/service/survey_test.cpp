// The quick survey against the line simulator: what it finds at which rate, what goes on the
// wire, how long it listens at a silent address (from the simulator's timestamps), and that an
// answer counts only once the search's identification exchange has confirmed it.
#include "service/survey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/baud.h"
#include "link/exchange.h"
#include "sim/line_simulator.h"
#include "support/instant_line.h"
#include "support/sim_line.h"

namespace k5861::service {
namespace {

using namespace std::chrono_literals;

// The rate a survey moves the session to, as a tool keeps it.
class RateLine : public LineSettings {
 public:
  std::uint8_t Address() const override { return 0; }
  void SetAddress(std::uint8_t) override { ADD_FAILURE() << "the survey moved the address"; }
  void SetBaudIndex(int index) override { baud = kBaudRates[static_cast<std::size_t>(index)]; }
  int baud = 2400;
};

class Steps : public OperationControl {
 public:
  explicit Steps(int stopAfter = -1) : stopAfter_(stopAfter) {}
  void Progress(int done, int total) override { progress.emplace_back(done, total); }
  bool StopRequested() override { return stopAfter_ >= 0 && ++asked_ > stopAfter_; }
  std::vector<std::pair<int, int>> progress;

 private:
  int stopAfter_;
  int asked_ = 0;
};

sim::Instrument At(char kind, std::uint8_t address, int baud, std::uint8_t version = 1) {
  auto instrument = sim::Instrument::Make(kind, address, version);
  instrument.baudIndex = BaudIndexOf(baud);
  return instrument;
}

// A hit as "address baud kind version", e.g. "255 19200 I 4".
std::string Text(const SurveyHit& hit) {
  char text[40];
  std::snprintf(text, sizeof text, "%d %d %c %d", hit.address, hit.baud, hit.identity.kind,
                hit.identity.version);
  return text;
}

// Each logged request as "rate: address command d0".
std::vector<std::string> WireText(const std::vector<sim::TrafficEntry>& requests) {
  std::vector<std::string> wire;
  for (const auto& entry : requests) {
    char text[32];
    std::snprintf(text, sizeof text, "%d: %02X %02X %02X", entry.baud, entry.bytes[1],
                  entry.bytes[2], entry.bytes[3]);
    wire.push_back(text);
  }
  return wire;
}

std::vector<std::string> Texts(const std::vector<SurveyHit>& hits) {
  std::vector<std::string> texts;
  for (const auto& hit : hits) texts.push_back(Text(hit));
  return texts;
}

class SurveyTest : public ::testing::Test {
 protected:
  void Start(const std::vector<sim::Instrument>& instruments) {
    for (const auto& instrument : instruments) simLine.AddInstrument(instrument);
    std::string error;
    ASSERT_TRUE(simLine.Start(&error)) << error;
    LinkHooks hooks;
    hooks.portName = [this] { return simLine.DevicePath(); };
    hooks.baudRate = [this] { return line.baud; };
    hooks.traffic = [this](const TrafficEvent& event) {
      if (event.kind != TrafficEvent::Kind::Request) return;
      ++requests;
      written.push_back(std::chrono::steady_clock::now());
      writtenTo.push_back(event.bytes[kReqAddress]);
    };
    link = std::make_unique<Link>(hooks);
  }

  // Each request logged as "rate: address command d0", once every one written has come.
  std::vector<std::string> Wire() {
    EXPECT_TRUE(simLine.WaitForRequests(requests, 5s));
    return WireText(simLine.Requests());
  }

  sim::LineSimulator simLine;
  RateLine line;
  std::unique_ptr<Link> link;
  std::size_t requests = 0;
  std::vector<std::chrono::steady_clock::time_point> written;  // when each request was out
  std::vector<int> writtenTo;                                  // the address of each
};

TEST(SurveyTimes, QuietTimeAndTheSearchsCostFollowTheRate) {
  struct Case {
    int baud, replyWaitMs, quietMs, designedMs;
  };
  // quiet: ceil(90000 / baud) + wait; designed: 18 characters' wait, a read of 20 * 10 + c ms,
  // 2 characters' wait, another such read (c = round(100000 / baud)).
  for (const Case& c :
       {Case{19200, kDefaultReplyWaitMs, 35, 9 + 205 + 1 + 205},
        Case{9600, 0, 10, 19 + 210 + 2 + 210}, Case{2400, 30, 68, 75 + 242 + 8 + 242},
        Case{110, 30, 849, 1636 + 1109 + 182 + 1109},
        Case{110, -5, 819, 1636 + 1109 + 182 + 1109}}) {
    EXPECT_EQ(SurveyQuietMs(c.baud, c.replyWaitMs), c.quietMs) << c.baud << " " << c.replyWaitMs;
    EXPECT_EQ(DesignedSilentAddressMs(c.baud), c.designedMs) << c.baud;
  }
}

// The whole range of addresses over a line that answers at once: the survey's own loop, its
// progress and what it asks the port to wait, without 256 quiet times of real waiting.
TEST(SurveyOverAnInstantLine, FindsTheFirstAndLastAddressesAskingEachOnceWithTheQuietTime) {
  sim::SimulatedLine engine;
  engine.AddInstrument(At('P', 0, 19200, 2));
  engine.AddInstrument(At('I', 255, 19200, 4));
  RateLine line;
  auto log = std::make_shared<test::InstantLineLog>();
  Link link(test::InstantLineHooks(engine, &line.baud, log));
  Steps steps;
  std::vector<std::string> told;
  SurveyPlan plan;  // every address: first and last as the survey has them by default
  plan.bauds = {19200};
  plan.all = true;
  const SurveyResult result =
      SurveyLine(link, line, plan, steps, [&](const SurveyHit& hit) { told.push_back(Text(hit)); });
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.portLost);
  EXPECT_EQ(Texts(result.hits), (std::vector<std::string>{"0 19200 P 2", "255 19200 I 4"}));
  EXPECT_EQ(told, Texts(result.hits));
  ASSERT_EQ(result.hits.size(), 2u);
  EXPECT_EQ(result.hits[1].reply[1], 255);  // the confirming reply, from the last address

  // Each address once, each answer confirmed by a second identification of the same address.
  const std::vector<std::string> wire = WireText(engine.Requests());
  ASSERT_EQ(wire.size(), 258u);
  EXPECT_EQ(wire[0], "19200: 00 9E 00");
  EXPECT_EQ(wire[1], "19200: 00 9E 00");
  EXPECT_EQ(wire[2], "19200: 01 9E 00");
  EXPECT_EQ(wire[128], "19200: 7F 9E 00");
  EXPECT_EQ(wire[129], "19200: 80 9E 00");
  EXPECT_EQ(wire[256], "19200: FF 9E 00");
  EXPECT_EQ(wire[257], "19200: FF 9E 00");

  // Every address listened to for the quiet time and no other wait; the two confirmations
  // are the search's exchange with its designed waits.
  EXPECT_EQ(log->waitsForInput, std::vector<int>(256, SurveyQuietMs(19200, kDefaultReplyWaitMs)));
  EXPECT_EQ(log->sleeps, std::vector<int>(2, TransactWaitMs(19200)));

  ASSERT_EQ(steps.progress.size(), 257u);
  EXPECT_EQ(steps.progress.front(), std::make_pair(0, 256));
  EXPECT_EQ(steps.progress[255], std::make_pair(255, 256));
  EXPECT_EQ(steps.progress.back(), std::make_pair(256, 256));
}

// On the paced line, at the top of the range: the first and last of eight addresses found, and
// at a silent address the survey listens the quiet time from its write, and not less. The reply
// wait is one a busy machine's simulator keeps to (the default's margin is the slow instrument's
// test): with the default, a simulator run late missed an instrument.
TEST_F(SurveyTest, FindsTheFirstAndLastAddressesListeningOnlyTheQuietTimeBetween) {
  Start({At('P', 248, 19200, 2), At('I', 255, 19200, 4)});
  Steps steps;
  SurveyPlan plan;
  plan.first = 248;
  plan.bauds = {19200};
  plan.all = true;
  plan.replyWaitMs = 100;
  const SurveyResult result = SurveyLine(*link, line, plan, steps);
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.portLost);
  EXPECT_EQ(Texts(result.hits), (std::vector<std::string>{"248 19200 P 2", "255 19200 I 4"}));

  const std::vector<std::string> wire = Wire();
  ASSERT_EQ(wire.size(), 10u);
  EXPECT_EQ(wire[0], "19200: F8 9E 00");
  EXPECT_EQ(wire[1], "19200: F8 9E 00");
  EXPECT_EQ(wire[2], "19200: F9 9E 00");
  EXPECT_EQ(wire[8], "19200: FF 9E 00");
  EXPECT_EQ(wire[9], "19200: FF 9E 00");

  // Timed where the requests are written (the simulator reads them as late as a loaded machine
  // makes it): from each silent address's request to the next one.
  ASSERT_EQ(written.size(), wire.size());
  const auto quiet = std::chrono::milliseconds(SurveyQuietMs(19200, plan.replyWaitMs));
  for (std::size_t i = 2; i + 2 < written.size(); ++i)
    ASSERT_GE(written[i + 1] - written[i], quiet - 1ms) << "request " << i;
  EXPECT_EQ(steps.progress.back(), std::make_pair(8, 8));
}

// The walk over rates and addresses, on the line that answers at once.
TEST(SurveyOverAnInstantLine, GoesRateByRateAndStopsAtTheFirstHitUnlessAll) {
  struct Case {
    bool all;
    std::vector<std::string> hits;
    std::size_t requests;
  };
  for (const Case& c : {Case{true, {"3 2400 U 1", "5 9600 F 3", "3 19200 Q 2"}, 3 * 4 + 3},
                        Case{false, {"3 2400 U 1"}, 2 + 1}}) {
    SCOPED_TRACE(c.all ? "all" : "first");
    sim::SimulatedLine engine;
    for (const auto& instrument : {At('U', 3, 2400), At('F', 5, 9600, 3), At('Q', 3, 19200, 2)})
      engine.AddInstrument(instrument);
    RateLine line;
    Link link(test::InstantLineHooks(engine, &line.baud, std::make_shared<test::InstantLineLog>()));
    SurveyPlan plan;
    plan.first = 2;
    plan.last = 5;
    plan.bauds = {2400, 9600, 19200};
    plan.all = c.all;
    Steps steps;
    const SurveyResult result = SurveyLine(link, line, plan, steps);
    EXPECT_EQ(Texts(result.hits), c.hits);
    const std::vector<std::string> wire = WireText(engine.Requests());
    EXPECT_EQ(wire.size(), c.requests);
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.front(), "2400: 02 9E 00");
    if (c.all) {
      EXPECT_EQ(wire.back(), "19200: 05 9E 00");
      EXPECT_EQ(line.baud, 19200);
      EXPECT_EQ(steps.progress.back(), std::make_pair(12, 12));
    }
  }
}

TEST_F(SurveyTest, ASlowInstrumentIsCaughtByTheDefaultWaitAndOnlyConfirmedAnswersCount) {
  struct Case {
    int replyWaitMs;
    std::vector<std::string> hits;
  };
  // 12 ms from the request's end to the first reply byte: inside the default wait; with 2 ms
  // the reply comes while a later address is asked, and its confirmation finds no one there.
  for (const Case& c : {Case{kDefaultReplyWaitMs, {"4 19200 P 1"}}, Case{2, {}}}) {
    SCOPED_TRACE(c.replyWaitMs);
    simLine.Stop();
    Start({});
    simLine.SetTurnaround(12ms);
    simLine.WithInstruments([](std::vector<sim::Instrument>& list) { list = {At('P', 4, 19200)}; });
    SurveyPlan plan;
    plan.first = 3;
    plan.last = 6;
    plan.bauds = {19200};
    plan.all = true;
    plan.replyWaitMs = c.replyWaitMs;
    EXPECT_EQ(Texts(SurveyLine(*link, line, plan).hits), c.hits);
  }
}

TEST_F(SurveyTest, StopsWhenAskedAndEndsOnALostPort) {
  Start({At('P', 2, 19200)});
  Steps stopper(1);  // stops when asked the second time: after two silent addresses
  SurveyPlan plan;
  plan.bauds = {19200};
  plan.all = true;
  const SurveyResult stopped = SurveyLine(*link, line, plan, stopper);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.hits.empty());
  EXPECT_EQ(Wire().size(), 2u);

  // The adapter is pulled out while address 2 answers: the survey ends there, found nothing.
  sim::FaultRule vanish;
  vanish.fault = sim::Fault::Vanish;
  vanish.address = 2;
  vanish.splitAt = 3;
  simLine.AddFault(vanish);
  simLine.ClearTraffic();
  writtenTo.clear();
  const SurveyResult lost = SurveyLine(*link, line, plan);
  EXPECT_TRUE(lost.portLost);
  EXPECT_FALSE(lost.stopped);
  EXPECT_TRUE(lost.hits.empty());
  // 0, 1, 2 and nothing after the port is gone. The confirming request for 2's first character
  // may go out before the hang-up shows (it comes a little after the cut reply), never more.
  ASSERT_TRUE(simLine.WaitForRequests(3, 5s));
  ASSERT_GE(writtenTo.size(), 3u);
  EXPECT_EQ(std::vector<int>(writtenTo.begin(), writtenTo.begin() + 3),
            (std::vector<int>{0, 1, 2}));
  EXPECT_LE(writtenTo.size(), 4u);
  if (writtenTo.size() == 4) {
    EXPECT_EQ(writtenTo[3], 2);
  }
}

}  // namespace
}  // namespace k5861::service
