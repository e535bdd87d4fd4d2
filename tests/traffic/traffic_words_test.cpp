// The monitor's line for each event of the line: known exchanges and every way a reply fails.
#include "traffic/traffic_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/frame.h"

namespace k5861 {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Plays made-up line events through a TrafficRecorder and compares the text built from each record
// with exact expected strings. Request builds a complete frame, Sent, Came and Failed wrap bytes
// as steps, and the tests turn each step into a TrafficEvent and hand it to Record. The recorder
// has state: a reply is described by the request recorded before it, so steps must run in order
// and each case needs a recorder of its own. MonitorText gives the whole line, while
// DescribeTraffic gives the same meaning as separate words with arguments.
RequestBytes Request(std::uint8_t address, std::uint8_t command, std::uint8_t d0 = 0,
                     std::uint8_t d1 = 0, std::uint8_t d2 = 0) {
  RequestBytes frame{};
  frame[kReqD0] = d0;
  frame[kReqD1] = d1;
  frame[kReqD2] = d2;
  // Comes after the data bytes are set, because the check byte covers them: for address 7, command
  // 0x50 and d0 0x5F it is 0x07 + 0x50 + 0x5F = 0xB6.
  CompleteRequest(frame, address, command);
  return frame;
}

// Owns its bytes, whereas a TrafficEvent is handed only a pointer and a size; the step must
// therefore outlive the Record call made from it.
struct Step {
  TrafficEvent::Kind kind;
  ReplyFailure failure;
  Bytes bytes;
};

// Copies the fixed-size request into a vector so that requests and replies of different lengths
// fit the same Step.
Step Sent(const RequestBytes& frame) {
  return {TrafficEvent::Kind::Request, ReplyFailure::None, Bytes(frame.begin(), frame.end())};
}
// The bytes are taken as given, check byte included; nothing is computed here, so a table row must
// already hold the right sum.
Step Came(Bytes bytes) { return {TrafficEvent::Kind::Reply, ReplyFailure::None, std::move(bytes)}; }
// With no bytes given, the step stands for a time-out or a lost port where nothing arrived. The
// failure is stated by the caller and not worked out from the bytes.
Step Failed(ReplyFailure failure, Bytes bytes = {}) {
  return {TrafficEvent::Kind::FailedReply, failure, std::move(bytes)};
}

// One conversation on the line, run through a single recorder; a later step may depend on what an
// earlier one left there.
struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> lines;  // one per step
};

// 230 V, status 0: bytes 1..7 sum to 0x1C2.
const Bytes kVoltageReply{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC2, 0x16};
// Differs from the good reply only in its check byte, 0xC3 for 0xC2, so the value and status must
// still decode the same.
const Bytes kVoltageReplyBadSum{0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC3, 0x16};

// Values can be checked by hand. A measured value is a 16-bit number, low byte first, times two to
// the power of the signed third byte: 00 73 F9 is 0x7300 * 2^-7 = 29440 / 128 = 230, and 00 50 F3
// is 20480 * 2^-13 = 2.5. The cut 2C 01 is 0x012C = 300, and the sample 18 FC is 0xFC18 = -1000 as
// a signed number. The hex column is padded to ten bytes, so an eleventh pushes the words to the
// right.
const Case kCases[] = {
    {"good exchange",
     {Sent(Request(1, kCmdReadVoltage)), Came(kVoltageReply)},
     {"    0.0000  TX  10 01 55 00 00 00 56 16        addr 1, 0x55 ReadVoltage",
      "    0.0000  RX  10 01 55 00 00 00 73 F9 C2 16  addr 1, 0x55 ReadVoltage, value 230, "
      "status 0000, checksum good"}},
    {"three-phase reading with its phase, status word low byte first",
     {Sent(Request(7, kCmdReadActivePower, '_')),
      Came({0x10, 0x07, 0x50, 0x34, 0x12, 0x00, 0x60, 0xFF, 0xFC, 0x16})},
     {"    0.0000  TX  10 07 50 5F 00 00 B6 16        addr 7, 0x50 ReadActivePower, total",
      "    0.0000  RX  10 07 50 34 12 00 60 FF FC 16  addr 7, 0x50 ReadActivePower, "
      "value 12288, status 1234, checksum good"}},
    {"time-out",
     {Sent(Request(1, kCmdReadCurrent, 'b')), Failed(ReplyFailure::TimedOut)},
     {"    0.0000  TX  10 01 49 62 00 00 AC 16        addr 1, 0x49 ReadCurrent, phase b",
      "    0.0000  RX                                 addr 1, 0x49 ReadCurrent, time-out"}},
    {"bad checksum: still decoded, marked bad",
     {Sent(Request(1, kCmdReadVoltage)), Failed(ReplyFailure::BadChecksum, kVoltageReplyBadSum)},
     {"    0.0000  TX  10 01 55 00 00 00 56 16        addr 1, 0x55 ReadVoltage",
      "    0.0000  RX  10 01 55 00 00 00 73 F9 C3 16  addr 1, 0x55 ReadVoltage, value 230, "
      "status 0000, checksum bad"}},
    {"short reply of 6 bytes",
     {Sent(Request(1, kCmdReadVoltage)),
      Failed(ReplyFailure::Short, {0x10, 0x01, 0x55, 0x00, 0x00, 0x00})},
     {"    0.0000  TX  10 01 55 00 00 00 56 16        addr 1, 0x55 ReadVoltage",
      "    0.0000  RX  10 01 55 00 00 00              addr 1, 0x55 ReadVoltage, short (6 bytes)"}},
    {"11 bytes are short too, and all of them show",
     {Sent(Request(1, kCmdReadVoltage)),
      Failed(ReplyFailure::Short,
             {0x10, 0x01, 0x55, 0x00, 0x00, 0x00, 0x73, 0xF9, 0xC2, 0x16, 0xFF})},
     {"    0.0000  TX  10 01 55 00 00 00 56 16        addr 1, 0x55 ReadVoltage",
      "    0.0000  RX  10 01 55 00 00 00 73 F9 C2 16 FF  addr 1, 0x55 ReadVoltage, short (11 "
      "bytes)"}},
    {"port lost after a request, then a read with no request before it",
     {Sent(Request(0, kCmdReadFrequency)), Failed(ReplyFailure::PortLost),
      Failed(ReplyFailure::PortLost)},
     {"    0.0000  TX  10 00 46 00 00 00 46 16        addr 0, 0x46 ReadFrequency",
      "    0.0000  RX                                 addr 0, 0x46 ReadFrequency, port lost",
      "    0.0000  RX                                 no request, port lost"}},
    {"identification and a user-text character in code page 866",
     {Sent(Request(3, kCmdReadInfo, 5)),
      Came({0x10, 0x03, 0x9E, 0x00, 0x00, 0x86, 'P', 0x02, 0x79, 0x16})},
     {"    0.0000  TX  10 03 9E 05 00 00 A6 16        addr 3, 0x9E ReadInfo, position 5",
      "    0.0000  RX  10 03 9E 00 00 86 50 02 79 16  addr 3, 0x9E ReadInfo, character 'Ж', "
      "kind P, version 2, checksum good"}},
    {"writes: a value, a character, an address, a rate, a cut",
     {Sent(Request(0, kCmdWriteParam3, 0x00, 0x50, 0xF3)),
      Sent(Request(0, kCmdWriteTextChar, 31, 0xE0)), Sent(Request(0, kCmdWriteAddress, 12)),
      Sent(Request(0, kCmdWriteBaudRate, 8)), Sent(Request(250, kCmdRecordCut, 0x2C, 0x01))},
     {"    0.0000  TX  10 00 83 00 50 F3 C6 16        addr 0, 0x83 WriteParam3, value 2.5",
      "    0.0000  TX  10 00 8E 1F E0 00 8D 16        addr 0, 0x8E WriteTextChar, position 31, "
      "character 'р'",
      "    0.0000  TX  10 00 80 0C 00 00 8C 16        addr 0, 0x80 WriteAddress, new address 12",
      "    0.0000  TX  10 00 8D 08 00 00 95 16        addr 0, 0x8D WriteBaudRate, rate 19200",
      "    0.0000  TX  10 FA 77 2C 01 00 9E 16        addr 250, 0x77 RecordCut, cut 300"}},
    {"ADC sample, and a code the table does not know",
     {Sent(Request(0, kCmdReadAdcSample, 2)),
      Came({0x10, 0x00, 0xE1, 0x00, 0x00, 0x18, 0xFC, 0x00, 0xF5, 0x16}), Sent(Request(0, 0x3F))},
     {"    0.0000  TX  10 00 E1 02 00 00 E3 16        addr 0, 0xE1 ReadAdcSample, channel 2",
      "    0.0000  RX  10 00 E1 00 00 18 FC 00 F5 16  addr 0, 0xE1 ReadAdcSample, sample -1000, "
      "checksum good",
      "    0.0000  TX  10 00 3F 00 00 00 3F 16        addr 0, 0x3F unknown"}},
};

// Covers the pairing as well as the wording: after a failed reply the request is used up, so a
// second lost port in a row reads "no request".
TEST(MonitorText, DecodesEachEventAgainstTheRequestItAnswers) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Stops the test before the loop below could index past the end of the expected lines.
    ASSERT_EQ(c.steps.size(), c.lines.size());
    // Made anew for each case, or the last request of one case could be taken as the one answered
    // in the next.
    TrafficRecorder recorder;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const TrafficEvent event{step.kind, step.failure, step.bytes.data(),
                               static_cast<int>(step.bytes.size())};
      // Time zero gives every expected line the same "    0.0000" start; the time format has its
      // own test.
      const TrafficRecord record = recorder.Record(event, 0ns);
      EXPECT_EQ(MonitorText(record), c.lines[i]);
      // Only the kind decides: a reply with a bad checksum counts as a failure although its value
      // is still shown.
      EXPECT_EQ(IsFailure(record), step.kind == TrafficEvent::Kind::FailedReply);
    }
  }
}

// The time is rounded, not cut: 49'999 ns is just under half of 0.1 ms and gives 0.0000, 50'001 ns
// is just over and gives 0.0001. The exact half is not pinned down.
TEST(MonitorText, TimeSinceStartToATenthOfAMillisecond) {
  const struct {
    std::chrono::nanoseconds time;
    const char* text;
  } cases[] = {
      {0ns, "    0.0000"},
      {49'999ns, "    0.0000"},
      {50'001ns, "    0.0001"},
      {1'234'560'000ns, "    1.2346"},
      {3'600'000'000'000ns, " 3600.0000"},
  };
  const RequestBytes frame = Request(0, kCmdReadVoltage);
  for (const auto& c : cases) {
    TrafficRecorder recorder;
    const TrafficEvent event{TrafficEvent::Kind::Request, ReplyFailure::None, frame.data(),
                             static_cast<int>(frame.size())};
    // The time field is ten characters wide, padded with spaces on the left; 3600.0000 takes nine
    // of them and one space.
    EXPECT_EQ(MonitorText(recorder.Record(event, c.time)).substr(0, 10), c.text);
  }
}

// The meaning is data: each part a word and its argument, the words in the order they are said,
// and no part that says nothing.
TEST(MonitorText, MeaningIsWordsWithTheirArguments) {
  using W = TrafficWord;
  struct Expected {
    W word;
    const char* argument;
  };
  // Rate index 9 is past the list, so the index itself is given instead of a rate; index 8 still
  // reads as 19200 in the table above. A d0 of 0x07 is no phase letter and adds no part.
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<Expected> parts;  // of the last step
  } cases[] = {
      {"identification",
       {Sent(Request(3, kCmdReadInfo, 5)),
        Came({0x10, 0x03, 0x9E, 0x00, 0x00, 0x86, 'P', 0x02, 0x79, 0x16})},
       {{W::Address, "3"},
        {W::Command, "0x9E ReadInfo"},
        {W::Character, "'Ж'"},
        {W::Kind, "P"},
        {W::Version, "2"},
        {W::ChecksumGood, ""}}},
      {"a rate index past the list",
       {Sent(Request(0, kCmdWriteBaudRate, 9))},
       {{W::Address, "0"}, {W::Command, "0x8D WriteBaudRate"}, {W::RateIndex, "9"}}},
      {"a phase, and the total",
       {Sent(Request(0, kCmdReadActivePower, 'c'))},
       {{W::Address, "0"}, {W::Command, "0x50 ReadActivePower"}, {W::Phase, "c"}}},
      {"a leftover d0 says nothing",
       {Sent(Request(0, kCmdReadActivePower, 0x07))},
       {{W::Address, "0"}, {W::Command, "0x50 ReadActivePower"}}},
      {"a short reply with no request before it",
       {Failed(ReplyFailure::Short, {0x10, 0x00})},
       {{W::NoRequest, ""}, {W::ShortReply, "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrafficRecorder recorder;
    // Overwritten by each step, so only the last one is described; the earlier steps just prepare
    // the recorder.
    TrafficRecord record;
    for (const Step& step : c.steps)
      record = recorder.Record(
          {step.kind, step.failure, step.bytes.data(), static_cast<int>(step.bytes.size())}, 0ns);
    const TrafficText text = DescribeTraffic(record);
    // Catches a surplus part as well as a missing one, and keeps the indexing below within both
    // lists.
    ASSERT_EQ(text.parts.size(), c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(text.parts[i].word, c.parts[i].word) << i;
      EXPECT_EQ(text.parts[i].argument, c.parts[i].argument) << i;
    }
    // Ties the two outputs together: the monitor's line must begin with the head that
    // DescribeTraffic returns.
    EXPECT_EQ(MonitorText(record).substr(0, text.head.size()), text.head);
  }
}

// The record is a copy: the link's buffer is overwritten by the next exchange.
TEST(MonitorText, RecordKeepsItsBytesWhenTheLinkBufferChanges) {
  // Not const, since the test plays the link's part and overwrites it after recording.
  RequestBytes frame = Request(1, kCmdReadVoltage);
  TrafficRecorder recorder;
  const TrafficRecord record =
      recorder.Record({TrafficEvent::Kind::Request, ReplyFailure::None, frame.data(), 8}, 0ns);
  const std::string before = MonitorText(record);
  // If the record held only a pointer to the frame, the second text would show EE in every byte.
  frame.fill(0xEE);
  EXPECT_EQ(MonitorText(record), before);
}

}  // namespace
}  // namespace k5861
