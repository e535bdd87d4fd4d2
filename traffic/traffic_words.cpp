/*
 * Turns one traffic record into a line for the monitor. DescribeTraffic builds the fixed-width
 * head (time, direction, bytes), then a list of parts, each a word and a language-free argument.
 * The helpers above it append to that list in the order the parts are said: address and command
 * first, then what the data bytes mean for that command. MonitorText joins the parts in English
 * through kEnglish, and another language can say the same parts from its own table. Nothing is
 * kept between calls.
 */
#include "traffic/traffic_words.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "link/baud.h"
#include "link/commands.h"
#include "link/cp866.h"
#include "link/kinds.h"
#include "link/number_text.h"

namespace k5861 {
namespace {

// The English of each word, in the order of TrafficWord.
constexpr std::array<std::string_view, kTrafficWordCount> kEnglish{
    "%1",                                         // Command
    "addr %1",                                    // Address
    "phase %1",                                   // Phase
    "total",                                      // PhaseTotal
    "value %1",                                   // Value
    "status %1",                                  // Status
    "cut %1",                                     // Cut
    "new address %1",                             // NewAddress
    "rate %1",                                    // Rate
    "rate index %1",                              // RateIndex
    "position %1",                                // Position
    "character %1",                               // Character
    "kind %1",                                    // Kind
    "version %1",                                 // Version
    "channel %1",                                 // Channel
    "sample %1",                                  // Sample
    "checksum good",                              // ChecksumGood
    "checksum bad",                               // ChecksumBad
    "time-out",                                   // TimedOut
    "short (%1 bytes)",                           // ShortReply
    "port lost",                                  // PortLost
    "stray: from address %1, refused",            // Stray
    "dropped while the line settled (%1 bytes)",  // Dropped
    "no request",                                 // NoRequest
};

// The digits argument is a minimum width filled with zeros, so a status word of 0x1A with 4 digits
// gives "001A". The buffer holds seven digits and the terminator; snprintf cuts anything longer.
std::string Hex(unsigned value, int digits) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// A code page 866 byte as a quoted character, or its code when it has no picture.
std::string CharText(std::uint8_t oem) {
  // Control codes and 0x7F would break or blur the line, so they are shown as a number; bytes from
  // 0x80 up go through the code page conversion.
  if (oem < 0x20 || oem == 0x7F) return ByteText(oem);
  const char raw = static_cast<char>(oem);
  return "'" + Cp866ToUtf8(std::string_view(&raw, 1)) + "'";
}

// The total is a word of its own, not an argument of Phase, because arguments must read the same
// in every language.
void AddPhase(std::vector<TrafficPart>& parts, std::uint8_t d0) {
  switch (d0) {
    case kPhaseA:
      parts.push_back({TrafficWord::Phase, "a"});
      break;
    case kPhaseB:
      parts.push_back({TrafficWord::Phase, "b"});
      break;
    case kPhaseC:
      parts.push_back({TrafficWord::Phase, "c"});
      break;
    case kPhaseTotal:
      parts.push_back({TrafficWord::PhaseTotal, {}});
      break;
    default:
      break;  // a leftover the command gives no meaning
  }
}

// "addr 3", "0x49 ReadCurrent"
void AddAddressed(std::vector<TrafficPart>& parts, const RequestBytes& request) {
  // A code the table does not know still gives a Command part, its number followed by "unknown",
  // so the line keeps its shape.
  const std::uint8_t command = request[kReqCommand];
  const CommandInfo* info = FindCommand(command);
  parts.push_back({TrafficWord::Address, std::to_string(request[kReqAddress])});
  parts.push_back({TrafficWord::Command,
                   ByteText(command) + " " +
                       std::string(info != nullptr ? info->name : std::string_view("unknown"))});
}

void AddRequestDetails(std::vector<TrafficPart>& parts, const RequestBytes& request) {
  const std::uint8_t d0 = request[kReqD0], d1 = request[kReqD1];
  const CommandInfo* info = FindCommand(request[kReqCommand]);
  // The command decides what D0 and D1 mean. An unknown command is treated as one without data,
  // and its bytes are then seen only in the head.
  switch (info != nullptr ? info->request : RequestData::None) {
    case RequestData::Phase:
      AddPhase(parts, d0);
      break;
    case RequestData::Value:
      parts.push_back({TrafficWord::Value, NumberText(RequestValue(request))});
      break;
    case RequestData::CutNumber:
      // The cut number is sent low byte first: D0 = 0x2C and D1 = 0x01 give 44 + 256 = 300.
      parts.push_back({TrafficWord::Cut, std::to_string(d0 | (d1 << 8))});
      break;
    case RequestData::NewAddress:
      parts.push_back({TrafficWord::NewAddress, std::to_string(d0)});
      break;
    case RequestData::BaudIndex:
      // The check keeps a bad index from reading past the rate table; such an index is shown as it
      // was sent.
      if (d0 < kBaudRates.size())
        parts.push_back({TrafficWord::Rate, std::to_string(kBaudRates[d0])});
      else
        parts.push_back({TrafficWord::RateIndex, std::to_string(d0)});
      break;
    case RequestData::TextChar:
      parts.push_back({TrafficWord::Position, std::to_string(d0)});
      parts.push_back({TrafficWord::Character, CharText(d1)});
      break;
    case RequestData::Position:
      parts.push_back({TrafficWord::Position, std::to_string(d0)});
      break;
    case RequestData::Channel:
      parts.push_back({TrafficWord::Channel, std::to_string(d0)});
      break;
    case RequestData::None:
      break;
  }
}

// The command is passed in by the caller, which takes it from the request, because the meaning of
// the reply's bytes depends on what was asked.
void AddReplyDetails(std::vector<TrafficPart>& parts, const ReplyBytes& reply,
                     std::uint8_t command) {
  // A reply to a command the table does not know is shown as a value.
  const CommandInfo* info = FindCommand(command);
  switch (info != nullptr ? info->reply : ReplyData::Value) {
    // An Info reply uses the bytes of a value for other things: a character in the low mantissa
    // byte, the kind in the high one and the version in the exponent. It returns early so that
    // they are not also decoded as a number.
    case ReplyData::Info: {
      const std::uint8_t kind = reply[kRepMantissaHigh];
      parts.push_back({TrafficWord::Character, CharText(reply[kRepMantissaLow])});
      parts.push_back({TrafficWord::Kind, KindByteText(kind)});
      parts.push_back({TrafficWord::Version, std::to_string(reply[kRepExponent])});
      return;
    }
    case ReplyData::Sample:
      parts.push_back({TrafficWord::Sample, std::to_string(ReplyMantissa(reply))});
      return;
    case ReplyData::Value:
    case ReplyData::None:
      break;
  }
  // Reached for Value and None alike, so a reply to a command listed without reply data still
  // shows its number and status.
  parts.push_back({TrafficWord::Value, NumberText(DecodeValue(reply))});
  parts.push_back({TrafficWord::Status, Hex(StatusWord(reply), 4)});
}

}  // namespace

std::string_view EnglishTrafficWord(TrafficWord word) {
  // The enumerator is the index, without a range check: kEnglish must keep the order of
  // TrafficWord, and the argument must be one of its enumerators.
  return kEnglish[static_cast<std::size_t>(word)];
}

TrafficText DescribeTraffic(const TrafficRecord& record) {
  TrafficText text;
  char time[32];
  std::snprintf(time, sizeof time, "%10.4f", std::chrono::duration<double>(record.time).count());
  text.head = time;
  // Everything that is not a request was received, dropped bytes included.
  text.head += record.kind == TrafficEvent::Kind::Request ? "  TX  " : "  RX  ";

  std::string hex = HexBytes(record.bytes.data(), record.count);
  // Columns line up up to a whole reply; a longer failed read pushes the rest right.
  constexpr std::size_t kHexWidth = 3 * kReplySize - 1;
  // Two digits a byte and a space between make 29 characters for a ten-byte reply. An eight-byte
  // request has 23 and gets 6 spaces, and a time-out without bytes gets all 29. Taking the larger
  // size keeps resize from cutting a longer read.
  hex.resize(std::max(hex.size(), kHexWidth), ' ');
  text.head += hex;
  text.head += "  ";

  std::vector<TrafficPart>& parts = text.parts;
  // Dropped bytes are not decoded, as they need not form a frame; the head shows them and the part
  // gives their count.
  if (record.kind == TrafficEvent::Kind::Dropped) {
    parts.push_back({TrafficWord::Dropped, std::to_string(record.count)});
    return text;
  }
  if (record.kind == TrafficEvent::Kind::Request) {
    // Zero-filled before the copy, so a record shorter than a request leaves zeros in the missing
    // bytes, and the minimum keeps a longer one from overrunning the array.
    RequestBytes request{};
    std::copy_n(record.bytes.begin(), std::min<std::size_t>(record.count, kRequestSize),
                request.begin());
    AddAddressed(parts, request);
    AddRequestDetails(parts, request);
    return text;
  }

  std::uint8_t command = 0;
  // Address and command come from the request being answered, not from the reply, so a time-out
  // line still tells who was asked and what.
  if (record.request) {
    AddAddressed(parts, *record.request);
    command = (*record.request)[kReqCommand];
  } else {
    parts.push_back({TrafficWord::NoRequest, {}});
  }
  // A failed read can be shorter or longer than a reply: missing bytes read as zero, and those
  // past kReplySize appear only in the head.
  ReplyBytes reply{};
  std::copy_n(record.bytes.begin(), std::min<std::size_t>(record.count, kReplySize), reply.begin());
  switch (record.failure) {
    case ReplyFailure::None:
      AddReplyDetails(parts, reply, command);
      parts.push_back({TrafficWord::ChecksumGood, {}});
      break;
    // The bytes are decoded in spite of the bad checksum, to show what arrived; the closing word
    // marks the numbers as unreliable.
    case ReplyFailure::BadChecksum:
      AddReplyDetails(parts, reply, command);
      parts.push_back({TrafficWord::ChecksumBad, {}});
      break;
    case ReplyFailure::TimedOut:
      parts.push_back({TrafficWord::TimedOut, {}});
      break;
    case ReplyFailure::Short:
      parts.push_back({TrafficWord::ShortReply, std::to_string(record.count)});
      break;
    case ReplyFailure::PortLost:
      parts.push_back({TrafficWord::PortLost, {}});
      break;
    // The line opens with the address asked and ends with the address the reply names, so both can
    // be compared. The values are read by the command that was asked.
    case ReplyFailure::Stray:
      AddReplyDetails(parts, reply, command);
      parts.push_back({TrafficWord::Stray, std::to_string(reply[kRepAddress])});
      break;
  }
  return text;
}

std::string MonitorText(const TrafficRecord& record) {
  const TrafficText text = DescribeTraffic(record);
  std::string line = text.head;
  for (std::size_t i = 0; i < text.parts.size(); ++i) {
    if (i > 0) line += ", ";
    const std::string_view english = EnglishTrafficWord(text.parts[i].word);
    // For "short (%1 bytes)" the mark is at 7: the text before it, the argument, then the text
    // from 9 on give "short (4 bytes)". A word without the mark is said alone and its argument, if
    // it has one, is ignored.
    const std::size_t mark = english.find("%1");
    if (mark == std::string_view::npos) {
      line += english;
    } else {
      line += english.substr(0, mark);
      line += text.parts[i].argument;
      line += english.substr(mark + 2);
    }
  }
  return line;
}

}  // namespace k5861
