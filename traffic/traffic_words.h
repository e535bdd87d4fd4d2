// What the traffic monitor says of one event of the line, as data: the head (time, direction,
// bytes) and the parts of the meaning, each a word and its argument. In English:
//
//     12.3456  TX  10 00 49 61 00 00 AA 16        addr 0, 0x49 ReadCurrent, phase a
//     12.3512  RX  10 00 49 00 00 00 40 01 8A 16  addr 0, 0x49 ReadCurrent, value 2, ...
//     12.4101  RX                                 addr 0, 0x49 ReadCurrent, time-out
//
// The time is seconds since the monitor started, to 0.1 ms. Each language says the words once
// from its own table: the English here (the command line's trace), the window's through its
// catalogue. Nothing reads a said text back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "traffic/traffic_record.h"

namespace k5861 {

// One part of a monitor line's meaning. The argument, where a word has one, is language-free
// text: a number, a phase letter, a quoted character.
enum class TrafficWord : std::uint8_t {
  Command,  // "0x49 ReadCurrent": the code and the command's name, the same in every language
  Address,
  Phase,
  PhaseTotal,
  Value,
  Status,
  Cut,
  NewAddress,
  Rate,
  RateIndex,
  Position,
  Character,
  Kind,
  Version,
  Channel,
  Sample,
  ChecksumGood,
  ChecksumBad,
  TimedOut,
  ShortReply,
  PortLost,
  Stray,    // a reply refused as another's: the argument is the address it names
  Dropped,  // bytes dropped while the line settled: the argument is their count
  NoRequest,
};
inline constexpr std::size_t kTrafficWordCount = 24;
static_assert(static_cast<std::size_t>(TrafficWord::NoRequest) + 1 == kTrafficWordCount,
              "a word without a count");

struct TrafficPart {
  TrafficWord word;
  std::string argument;  // empty for a word that takes none
};

struct TrafficText {
  std::string head;  // "   12.3456  TX  10 00 49 61 00 00 AA 16        ": time, direction, bytes
  std::vector<TrafficPart> parts;  // said in order, ", " between them
};

// The head and the meaning of `record`.
TrafficText DescribeTraffic(const TrafficRecord& record);

// The English of `word`, with %1 for its argument: "addr %1".
std::string_view EnglishTrafficWord(TrafficWord word);

// The monitor's text of `record` in English (UTF-8, no line end): the head, then each part's
// English word with its argument, ", " between them.
std::string MonitorText(const TrafficRecord& record);

}  // namespace k5861
