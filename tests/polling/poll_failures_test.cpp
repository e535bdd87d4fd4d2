// Failed exchanges, the user text, a stop in mid-cycle, an unknown kind and the status text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "poll_fakes.h"

namespace k5861::test {
namespace {

// An exchange takes two ticks, one to send and one to read. A P cycle makes 14 + 3 + 32 = 49
// requests, hence 98 ticks. F and Q take one tick more, in which nothing is sent: F makes 1 + 2 +
// 32 = 35 requests in 71 ticks.
int TicksPerCycle(char kind) {
  switch (kind) {
    case 'F':
      return 71;
    case 'P':
      return 98;
    case 'Q':
      return 97;
    default:
      return 72;
  }
}

enum class Fault { Silent, BadChecksum, Short };

// The scripted instrument, except that request `failing` gets `fault`. A reply with a bad
// checksum carries status BEEF, which the status display then shows from the buffer.
Responder FailingAt(std::size_t failing, Fault fault) {
  // Captured by value, because the responder is stored in the line and runs after this call has
  // returned.
  return [failing, fault](const RequestBytes& request, std::size_t index) -> Bytes {
    if (index != failing) return ScriptedInstrument(request, index);
    switch (fault) {
      case Fault::Silent:
        return {};
      // Byte 8 holds the sum of bytes 1 to 7, here 0xEF + 0xBE + 0x64 = 0x211, kept as 0x11.
      // Raising it to 0x12 spoils the check while length and framing stay right.
      case Fault::BadChecksum: {
        Bytes reply = ValueReply(0xBEEF, 100, 0);
        ++reply[8];
        return reply;
      }
      // Nine bytes of ten arrive, so the end byte is missing though the checksum is intact.
      case Fault::Short: {
        Bytes reply = ScriptedInstrument(request, index);
        reply.pop_back();
        return reply;
      }
    }
    return {};
  };
}

TEST(PollFailures, FailedItemShowsTheMarkAloneAndTheCycleMovesOn) {
  struct Case {
    char kind;
    std::size_t failing;  // request index within the first cycle
    Fault fault;
    Field field;
  };
  // Indexes follow the sending order. For P, currents are 0 to 2, voltages 3 to 5, active power 6
  // to 9 with the total last, reactive power 10 to 13, ratios 14 and 15, the setpoint 16. F has no
  // ratios, so its upper setpoint is already request 2.
  const Case cases[] = {
      {'P', 2, Fault::Silent, Field::Ic},       {'P', 9, Fault::BadChecksum, Field::P},
      {'P', 13, Fault::Short, Field::Q},        {'P', 16, Fault::Silent, Field::Max},
      {'Q', 15, Fault::BadChecksum, Field::Ki}, {'I', 0, Fault::Silent, Field::Ua},
      {'I', 1, Fault::BadChecksum, Field::Ki},  {'U', 2, Fault::Silent, Field::Min},
      {'F', 2, Fault::Short, Field::Max},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + c.kind + ", request " + std::to_string(c.failing));
    const auto kind = static_cast<std::uint8_t>(c.kind);
    PollBench healthy(kind, ScriptedInstrument);
    PollBench faulty(kind, FailingAt(c.failing, c.fault));
    // The extra tick sends the first request of the second cycle, so the comparison also covers
    // the restart after a failure.
    healthy.Ticks(TicksPerCycle(c.kind) + 1);
    faulty.Ticks(TicksPerCycle(c.kind) + 1);

    // The same requests go out: the failed item is not repeated and the next one follows.
    EXPECT_EQ(faulty.line->written, healthy.line->written);
    EXPECT_EQ(faulty.view.fields[c.field], "???");
    // The healthy run supplies the expectation, so a fault that leaks into a neighbouring field
    // fails the test too. Status matches as well, since later replies have replaced BEEF by the
    // end.
    auto expected = healthy.view.fields;
    expected[c.field] = "???";
    EXPECT_EQ(faulty.view.fields, expected);

    if (c.fault == Fault::BadChecksum) {
      // A measurement read that failed still refreshes the status, from the bytes it got.
      const bool measurement = c.field != Field::Ki && c.field != Field::Ku &&
                               c.field != Field::Min && c.field != Field::Max;
      // Searched in the log, not in the fields, because later measurement ticks overwrite the
      // status. After a failed ratio BEEF must not appear: no status is shown until the text
      // replies have replaced those bytes.
      bool shownBeef = false;
      for (const auto& [field, text] : faulty.view.log)
        shownBeef = shownBeef || (field == Field::Status && text == "BEEF");
      EXPECT_EQ(shownBeef, measurement);
    }
  }
}

TEST(PollUserText, GathersThirtyTwoCharactersConvertsAndRestartsTheCycle) {
  struct Case {
    const char* name;
    std::string oem;                 // what the instrument holds, code page 866
    std::set<std::size_t> silentAt;  // character indexes that get no reply
    std::string shown;               // UTF-8
  };
  // The fill differs by case: 'x' after a zero would show up if the text were not cut there.
  auto padded = [](std::string s, char fill) {
    s.resize(32, fill);
    return s;
  };
  const Case cases[] = {
      {"cyrillic",
       padded("\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1ok", ' '),
       {},
       "АЯапряЁё"
       "ok" +
           std::string(22, ' ')},
      {"zero at index 5", padded(std::string("Hello\0World", 11), 'x'), {}, "Hello"},
      {"zero at index 0", padded(std::string(1, '\0'), 'x'), {}, ""},
      {"one failed character", padded("abcdefgh", '.'), {3}, padded("abc?efgh", '.')},
      {"silent instrument", padded("abc", ' '), {}, std::string(32, '?')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This case is recognised by its name, so renaming it in the table means changing this string
    // too.
    const bool silent = std::string(c.name) == "silent instrument";
    PollBench bench('Q', [&c, silent](const RequestBytes& request, std::size_t) -> Bytes {
      const std::size_t at = request[3];
      if (silent || c.silentAt.count(at) != 0 || at >= c.oem.size()) return {};
      return ReplyFrameBytes(0, static_cast<std::uint8_t>(c.oem[at]), 'Q', 1);
    });
    // Entering at the user-text stage leaves 32 exchanges, or 64 ticks, to the end of the cycle.
    // After 63 the last request is out but its reply is unread.
    bench.state.PollStage = 3;
    bench.Ticks(63);
    EXPECT_EQ(bench.view.fields.count(Field::UserText), 0u) << "shown before the last character";
    bench.Ticks(1);

    // A zero character cuts the shown text, not the gathering: even with the zero at index 0, 32
    // requests go out.
    ASSERT_EQ(bench.line->written.size(), 32u);
    for (std::size_t i = 0; i < 32; ++i) {
      EXPECT_EQ(bench.line->written[i][2], 0x9E);
      EXPECT_EQ(bench.line->written[i][3], i);
    }
    EXPECT_EQ(bench.view.fields[Field::UserText], c.shown);
    EXPECT_EQ(bench.view.log.size(), 1u);
    EXPECT_EQ(bench.state.PollStage, 0);
    EXPECT_EQ(bench.state.PollSubStep, 0);
    EXPECT_FALSE(bench.state.AwaitingReply);
    EXPECT_TRUE(bench.state.UserTextBuffer.empty());
  }
}

// The stop leaves a request unanswered and ten characters gathered. Neither may reach the next
// cycle, or its first tick would read instead of sending.
TEST(PollRestart, StopBetweenSendAndReadThenResetStartsAFreshCycle) {
  PollBench bench('P', ScriptedInstrument);
  // Run into the user-text stage and stop right after the request for character 10.
  for (int i = 0; i < 200 && !(bench.state.PollStage == 3 && bench.state.PollSubStep == 10 &&
                               bench.state.AwaitingReply);
       ++i)
    bench.Ticks(1);
  ASSERT_TRUE(bench.state.AwaitingReply);
  ASSERT_EQ(bench.state.UserTextBuffer.size(), 10u);
  // Reopening makes a new port without the pending reply, but the line is shared and keeps its
  // list of requests. Clearing that list also restarts the responder's index at 0.
  bench.link.ClosePort();
  bench.state.Reset();
  bench.link.OpenPort();
  bench.line->written.clear();
  bench.view.log.clear();

  bench.Ticks(98);
  ASSERT_EQ(bench.line->written.size(), 49u);
  EXPECT_EQ(bench.line->written[0][2], 0x49);
  EXPECT_EQ(bench.line->written[0][3], 'a');
  EXPECT_EQ(bench.view.log.front().first, Field::Status);  // the first tick sent, not read
  // On a read tick the value is logged before the status, so Ia comes right after the first tick's
  // status.
  EXPECT_EQ(bench.view.log[1], std::make_pair(Field::Ia, std::string("Ia = 1.500     A")));
  // The fields were not cleared, but the first run stopped before showing any user text, so this
  // comes from the new cycle.
  EXPECT_EQ(bench.view.fields[Field::UserText], "Тест 42" + std::string(25, ' '));
  EXPECT_EQ(bench.state.PollStage, 0);
}

TEST(PollUnknownKind, NothingIsSentAndOnlyTheStatusChanges) {
  // Lower-case 'p' is included because kinds are case-sensitive.
  for (std::uint8_t kind : {std::uint8_t{'X'}, std::uint8_t{0}, std::uint8_t{'p'}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PollBench bench(kind, ScriptedInstrument);
    bench.link.ReplyFrame[3] = 0xCD;  // as the identification reply left it
    bench.link.ReplyFrame[4] = 0xAB;
    bench.Ticks(5);
    EXPECT_TRUE(bench.line->written.empty());
    EXPECT_EQ(bench.state.PollStage, 0);
    EXPECT_FALSE(bench.state.AwaitingReply);
    // One status per tick, and no other field; the seeded bytes CD, AB read as ABCD because the
    // low byte comes first.
    const std::vector<std::pair<Field, std::string>> fiveStatuses(5, {Field::Status, "ABCD"});
    EXPECT_EQ(bench.view.log, fiveStatuses);

    // The other groups do nothing either, and do not move the stage on.
    bench.state.PollStage = 1;
    // Called directly, with the stage set by hand, because an unknown kind never leaves stage 0 by
    // itself.
    PollRatios(bench.ctx);
    EXPECT_EQ(bench.state.PollStage, 1);
    bench.state.PollStage = 2;
    PollSetpoints(bench.ctx);
    EXPECT_EQ(bench.state.PollStage, 2);
    EXPECT_TRUE(bench.line->written.empty());
    EXPECT_EQ(bench.view.log.size(), 5u);
  }
}

TEST(StatusText, FourUpperCaseHexDigitsLowByteFirstOnTheWire) {
  struct Case {
    std::uint8_t low, high;
    const char* text;
  };
  // A00F checks that a low byte under 0x10 keeps its leading zero, and 1234 that the bytes are
  // swapped.
  const Case cases[] = {
      {0xAB, 0x00, "00AB"}, {0xFF, 0xFF, "FFFF"}, {0x34, 0x12, "1234"},
      {0x00, 0x00, "0000"}, {0x0F, 0xA0, "A00F"},
  };
  for (const Case& c : cases) {
    ReplyBytes reply{};
    reply[3] = c.low;
    reply[4] = c.high;
    EXPECT_EQ(StatusText(reply), c.text);
  }
}

}  // namespace
}  // namespace k5861::test
