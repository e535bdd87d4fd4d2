// One whole poll cycle per instrument kind against a scripted instrument: what goes on the wire,
// how many ticks it takes, and what the window fields show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "poll_fakes.h"

namespace k5861::test {
namespace {

using Sent = std::pair<std::uint8_t, std::uint8_t>;  // command, d0

std::vector<Sent> ThreePhaseMeasurements() {
  std::vector<Sent> sent;
  for (std::uint8_t command : {0x49, 0x55, 0x50, 0x51}) {
    for (std::uint8_t phase : {'a', 'b', 'c'}) sent.emplace_back(command, phase);
    if (command == 0x50 || command == 0x51) sent.emplace_back(command, '_');
  }
  return sent;
}

std::vector<Sent> Concat(std::vector<Sent> a, const std::vector<Sent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::map<Field, std::string> kThreePhaseTexts{
    {Field::Ia, "Ia = 1.500     A"},   {Field::Ib, "Ib = 2.500     A"},
    {Field::Ic, "Ic = 3.500     A"},   {Field::Ua, "Ua = 220.000   V"},
    {Field::Ub, "Ub = 221.000   V"},   {Field::Uc, "Uc = 222.000   V"},
    {Field::Pa, "Pa = 100.000   Wt"},  {Field::Pb, "Pb = 200.000   Wt"},
    {Field::Pc, "Pc = 300.000   Wt"},  {Field::P, "P = -75.000   Wt"},
    {Field::Qa, "Qa = -10.000   war"}, {Field::Qb, "Qb = -20.000   war"},
    {Field::Qc, "Qc = -30.000   war"}, {Field::Q, "Q = -60.000   war"},
    {Field::Ku, "Kн = 100.000   "},    {Field::Ki, "Kт = 5.000     "},
};

std::map<Field, std::string> With(std::map<Field, std::string> texts, Field f, std::string t) {
  texts[f] = std::move(t);
  return texts;
}

struct CycleCase {
  char kind;
  const char* separator;
  int ticks;
  std::vector<Sent> beforeText;        // the requests of stages 0 to 2 in the first cycle
  Sent nextCycle;                      // the first request of the second cycle
  std::map<Field, std::string> texts;  // every field the cycle writes but status and user text
  int statusUpdates;                   // the measurement ticks of one cycle
};

std::vector<CycleCase> Cases() {
  return {
      {'I',
       ".",
       72,
       {{0x49, 0}, {0x91, 0}, {0x92, 0}, {0x93, 0}},
       {0x49, 0x1F},
       {{Field::Ua, "I = 4.750     A"},
        {Field::Ki, "Kт = 100.000   "},
        {Field::Min, "Imin = 5.000     A"},
        {Field::Max, "Imax = 1000.000  A"}},
       2},
      {'U',
       ",",
       72,
       {{0x55, 0}, {0x91, 0}, {0x92, 0}, {0x93, 0}},
       {0x55, 0x1F},
       {{Field::Ua, "U = 230,000   V"},
        {Field::Ku, "Kн = 100,000   "},
        {Field::Min, "Umin = 5,000     V"},
        {Field::Max, "Umax = 1000,000  V"}},
       2},
      {'F',
       ".",
       71,
       {{0x46, 0}, {0x92, 0}, {0x93, 0}},
       {0x46, 0x1F},
       {{Field::Ua, "F = 50.000    Hz"},
        {Field::Min, "Fmin = 5.000     Hz"},
        {Field::Max, "Fmax = 1000.000  Hz"}},
       2},
      {'P',
       ".",
       98,
       Concat(ThreePhaseMeasurements(), {{0x91, '_'}, {0x92, '_'}, {0x93, '_'}}),
       {0x49, 'a'},
       With(kThreePhaseTexts, Field::Max, "Pmax = 1000.000  Wt"),
       28},
      {'Q',
       ".",
       97,
       Concat(ThreePhaseMeasurements(), {{0x91, '_'}, {0x92, '_'}}),
       {0x49, 'a'},
       kThreePhaseTexts,
       28},
  };
}

TEST(PollCycle, EveryKindReadsItsItemsInOrderAndShowsThem) {
  for (const CycleCase& c : Cases()) {
    SCOPED_TRACE(std::string("kind ") + c.kind);
    PollBench bench(static_cast<std::uint8_t>(c.kind), ScriptedInstrument);
    bench.view.separator = c.separator;

    std::vector<Sent> expected = c.beforeText;
    for (int i = 0; i < 32; ++i) expected.emplace_back(0x9E, i);

    bench.Ticks(c.ticks - 1);
    // One tick before the end the last user-text reply is still outstanding.
    EXPECT_EQ(bench.state.PollStage, 3);
    EXPECT_TRUE(bench.state.AwaitingReply);
    bench.Ticks(1);
    EXPECT_EQ(bench.state.PollStage, 0);
    EXPECT_EQ(bench.state.PollSubStep, 0);
    EXPECT_FALSE(bench.state.AwaitingReply);
    EXPECT_TRUE(bench.state.UserTextBuffer.empty());
    ASSERT_EQ(bench.line->written.size(), expected.size());
    const std::vector<std::pair<Field, std::string>> cycleLog = bench.view.log;

    bench.Ticks(1);  // the next cycle starts with a send
    expected.push_back(c.nextCycle);
    ASSERT_EQ(bench.line->written.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i) {
      const RequestBytes& f = bench.line->written[i];
      SCOPED_TRACE("request " + std::to_string(i));
      EXPECT_EQ(f[0], 0x10);
      EXPECT_EQ(f[1], 0x2A);
      EXPECT_EQ(f[2], expected[i].first);
      EXPECT_EQ(f[3], expected[i].second);
      EXPECT_EQ(f[6], static_cast<std::uint8_t>(f[1] + f[2] + f[3] + f[4] + f[5]));
      EXPECT_EQ(f[7], 0x16);
    }

    // Exactly the kind's fields, with prefixes, numbers and units; the user text once, at the
    // end; the status on the measurement ticks only, first from the buffer before any reply.
    std::map<Field, std::string> shown;
    std::vector<std::string> statuses;
    int userTextWrites = 0;
    for (const auto& [field, text] : cycleLog) {
      if (field == Field::Status)
        statuses.push_back(text);
      else if (field == Field::UserText)
        ++userTextWrites;
      else
        shown[field] = text;
    }
    EXPECT_EQ(shown, c.texts);
    EXPECT_EQ(userTextWrites, 1);
    EXPECT_EQ(cycleLog.back().first, Field::UserText);
    EXPECT_EQ(bench.view.fields[Field::UserText], "Тест 42" + std::string(25, ' '));
    ASSERT_EQ(static_cast<int>(statuses.size()), c.statusUpdates);
    EXPECT_EQ(statuses.front(), "0000");
    for (std::size_t i = 1; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], "00AB");
  }
}

}  // namespace
}  // namespace k5861::test
