// The cycle record gathered from the poll steps' hooks, on the scripted line of the poll tests:
// values and failures per item, the user text, the status word, and cycles that are not whole.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "polling/poll_fakes.h"
#include "readings/cycle_record.h"

namespace k5861::test {
namespace {

using std::chrono::system_clock;

// A poll bench whose steps report to a collector instead of the recording view.
struct CollectorBench {
  explicit CollectorBench(char kind, Responder respond = ScriptedInstrument)
      : bench(static_cast<std::uint8_t>(kind), std::move(respond)),
        collector([this](const CycleRecord& record) { records.push_back(record); },
                  [this] { return now; }),
        view(collector, bench.view.address),
        ctx{bench.link, bench.state, static_cast<std::uint8_t>(kind), view} {
    collector.Start(bench.view.address, static_cast<std::uint8_t>(kind));
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) RunPollStage(ctx);
  }

  PollBench bench;
  system_clock::time_point now = system_clock::time_point(std::chrono::seconds(1797498911));
  std::vector<CycleRecord> records;
  CycleCollector collector;
  CollectingView view;
  PollContext ctx;
};

constexpr int kWattmeterTicks = 98;  // 14 + 2 + 1 items and 32 characters, two ticks each

// The scripted instrument, except that the requests in `silent` get no reply and request
// `beef` (if any) gets a reply with status BEEF and a broken checksum.
Responder Faulty(std::vector<std::size_t> silent, std::optional<std::size_t> beef = {}) {
  return [silent, beef](const RequestBytes& request, std::size_t index) -> Bytes {
    for (std::size_t s : silent)
      if (s == index) return {};
    if (beef && *beef == index) {
      Bytes reply = ValueReply(0xBEEF, 100, 0);
      ++reply[8];
      return reply;
    }
    return ScriptedInstrument(request, index);
  };
}

TEST(CycleCollector, WattmeterCycleWithOneFailedItem) {
  CollectorBench b('P', Faulty({9}));  // request 9 reads P, the total active power
  b.Ticks(kWattmeterTicks - 1);
  EXPECT_TRUE(b.records.empty()) << "a record before the last character was read";
  b.Ticks(1);
  ASSERT_EQ(b.records.size(), 1u);
  const CycleRecord& r = b.records[0];

  EXPECT_EQ(r.time, b.now);
  EXPECT_EQ(r.address, 0x2A);
  EXPECT_EQ(r.kind, 'P');
  struct Expected {
    const char* name;
    const char* unit;
    std::optional<double> value;
  };
  const Expected expected[] = {
      {"Ia", "A", 1.5},     {"Ib", "A", 2.5},  {"Ic", "A", 3.5},   {"Ua", "V", 220},
      {"Ub", "V", 221},     {"Uc", "V", 222},  {"Pa", "Wt", 100},  {"Pb", "Wt", 200},
      {"Pc", "Wt", 300},    {"P", "Wt", {}},   {"Qa", "war", -10}, {"Qb", "war", -20},
      {"Qc", "war", -30},   {"Q", "war", -60}, {"Kн", "", 100},    {"Kт", "", 5},
      {"Pmax", "Wt", 1000},
  };
  ASSERT_EQ(r.readings.size(), std::size(expected));
  for (std::size_t i = 0; i < r.readings.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(r.readings[i].name, expected[i].name);
    EXPECT_EQ(r.readings[i].unit, expected[i].unit);
    EXPECT_EQ(r.readings[i].value, expected[i].value);
  }
  EXPECT_EQ(r.userText, "Тест 42" + std::string(25, ' '));
  EXPECT_EQ(r.status, kStatus);
  EXPECT_EQ(FailedNames(r), std::vector<std::string>{"P"});
  EXPECT_EQ(b.collector.Last()->readings[9].value, std::nullopt);
}

TEST(CycleCollector, StatusTextAndWholeCycles) {
  struct Case {
    const char* name;
    char kind;
    int skipTicks;  // poll ticks run before the collector starts
    Responder respond;
    std::size_t records;  // after the ticks of two whole cycles
    std::optional<std::uint16_t> status;
    std::vector<std::string> failed;  // in the last record
  };
  const Case cases[] = {
      {"ammeter, all good", 'I', 0, ScriptedInstrument, 2, kStatus, {}},
      {"frequency meter, no ratios", 'F', 0, ScriptedInstrument, 2, kStatus, {}},
      // 36 requests a cycle, the text from request 4: character 5 of the second text is silent.
      {"one text character lost", 'U', 0, Faulty({36 + 4 + 5}), 2, kStatus, {"text"}},
      {"the only measurement lost", 'I', 0, Faulty({0, 36}), 2, std::nullopt, {"I"}},
      // 48 requests a cycle; the second cycle's last measurement reply is broken (status BEEF):
      // the status is that of the good reply before it.
      {"last measurement broken", 'Q', 0, Faulty({}, 48 + 13), 2, kStatus, {"Q"}},
      // Joined after the first item: the first cycle is not whole.
      {"joined mid-cycle", 'P', 2, ScriptedInstrument, 1, kStatus, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectorBench b(c.kind, c.respond);
    const int cycle = c.kind == 'P' ? 98 : c.kind == 'Q' ? 97 : c.kind == 'F' ? 71 : 72;
    for (int i = 0; i < c.skipTicks; ++i) RunPollStage(b.bench.ctx);  // unobserved
    b.Ticks(2 * cycle - c.skipTicks);
    ASSERT_EQ(b.records.size(), c.records);
    const CycleRecord& last = b.records.back();
    EXPECT_EQ(last.status, c.status);
    EXPECT_EQ(FailedNames(last), c.failed);
    EXPECT_EQ(last.readings.size(), ReadingNames(static_cast<std::uint8_t>(c.kind)).size());
    EXPECT_EQ(last.userText.has_value(), c.failed.empty() || c.failed.back() != "text");
  }
}

TEST(CycleCollector, ColumnNamesOfEveryKind) {
  const std::pair<char, std::vector<std::string>> cases[] = {
      {'I', {"I", "Kт", "Imin", "Imax"}},
      {'U', {"U", "Kн", "Umin", "Umax"}},
      {'F', {"F", "Fmin", "Fmax"}},
      {'P',
       {"Ia", "Ib", "Ic", "Ua", "Ub", "Uc", "Pa", "Pb", "Pc", "P", "Qa", "Qb", "Qc", "Q", "Kн",
        "Kт", "Pmax"}},
      {'Q',
       {"Ia", "Ib", "Ic", "Ua", "Ub", "Uc", "Pa", "Pb", "Pc", "P", "Qa", "Qb", "Qc", "Q", "Kн",
        "Kт"}},
      {'X', {}},
  };
  for (const auto& [kind, names] : cases) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ReadingNames(static_cast<std::uint8_t>(kind)), names);
  }
}

}  // namespace
}  // namespace k5861::test
