/*
 * Keeps line events as self-contained records and turns a record into one line of monitor text.
 * The recorder must be given events in line order, because it holds the last request until a reply
 * or failure takes it. The text is then built from the record alone, so records can be printed
 * later and in any order. What the data bytes mean is chosen by the command's entry in the command
 * table.
 */
#include "traffic/monitor_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "link/baud.h"
#include "link/commands.h"
#include "link/cp866.h"
#include "link/number_text.h"

namespace k5861 {
namespace {

// `digits` is a minimum width: 3 in two digits gives "03". The buffer has room for seven digits
// and the terminator.
std::string Hex(unsigned value, int digits) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// A code page 866 byte as a quoted character, or its code when it has no picture.
std::string CharText(std::uint8_t oem) {
  if (oem < 0x20 || oem == 0x7F) return "0x" + Hex(oem, 2);
  const char raw = static_cast<char>(oem);
  return "'" + Cp866ToUtf8(std::string_view(&raw, 1)) + "'";
}

// An unlisted code gives an empty text, which Append leaves out together with its comma.
std::string PhaseText(std::uint8_t d0) {
  switch (d0) {
    case kPhaseA:
      return "phase a";
    case kPhaseB:
      return "phase b";
    case kPhaseC:
      return "phase c";
    case kPhaseTotal:
      return "total";
    default:
      return {};  // a leftover the command gives no meaning
  }
}

// "addr 3, 0x49 ReadCurrent"
std::string Addressed(const RequestBytes& request) {
  const std::uint8_t command = request[kReqCommand];
  const CommandInfo* info = FindCommand(command);
  return "addr " + std::to_string(request[kReqAddress]) + ", 0x" + Hex(command, 2) + " " +
         std::string(info != nullptr ? info->name : std::string_view("unknown"));
}

std::string RequestDetails(const RequestBytes& request) {
  const std::uint8_t d0 = request[kReqD0], d1 = request[kReqD1];
  const CommandInfo* info = FindCommand(request[kReqCommand]);
  // A command missing from the table is treated as one without data, so its bytes appear only in
  // the hex column.
  switch (info != nullptr ? info->request : RequestData::None) {
    case RequestData::Phase:
      return PhaseText(d0);
    case RequestData::Value:
      return "value " + NumberText(RequestValue(request));
    case RequestData::CutNumber:
      // Low byte first: d0 = 0x2C and d1 = 0x01 give 44 + 256 = 300.
      return "cut " + std::to_string(d0 | (d1 << 8));
    case RequestData::NewAddress:
      return "new address " + std::to_string(d0);
    case RequestData::BaudIndex:
      // The index comes from the line, so it is checked before the table is read; one past the end
      // is printed as a bare index.
      return "rate " + (d0 < kBaudRates.size() ? std::to_string(kBaudRates[d0])
                                               : "index " + std::to_string(d0));
    case RequestData::TextChar:
      return "position " + std::to_string(d0) + ", character " + CharText(d1);
    case RequestData::Position:
      return "position " + std::to_string(d0);
    case RequestData::Channel:
      return "channel " + std::to_string(d0);
    case RequestData::None:
      break;
  }
  return {};
}

std::string ReplyDetails(const ReplyBytes& reply, std::uint8_t command) {
  // A reply to a command the table does not know is shown as a value.
  const CommandInfo* info = FindCommand(command);
  switch (info != nullptr ? info->reply : ReplyData::Value) {
    case ReplyData::Info: {
      const std::uint8_t kind = reply[kRepMantissaHigh];
      // Printable codes stand for themselves, 0x55 as U; a space or a byte from 0x7F up is shown
      // in hex.
      const std::string kindText = kind >= 0x21 && kind < 0x7F
                                       ? std::string(1, static_cast<char>(kind))
                                       : "0x" + Hex(kind, 2);
      return "character " + CharText(reply[kRepMantissaLow]) + ", kind " + kindText + ", version " +
             std::to_string(reply[kRepExponent]);
    }
    case ReplyData::Sample:
      return "sample " + std::to_string(ReplyMantissa(reply));
    case ReplyData::Value:
    case ReplyData::None:
      break;
  }
  return "value " + NumberText(DecodeValue(reply)) + ", status " + Hex(StatusWord(reply), 4);
}

// Puts the comma before the part, so an empty part leaves no stray separator.
void Append(std::string& line, const std::string& part) {
  if (part.empty()) return;
  line += ", ";
  line += part;
}

}  // namespace

TrafficRecord TrafficRecorder::Record(const TrafficEvent& event, std::chrono::nanoseconds time) {
  TrafficRecord record;
  record.time = time;
  record.kind = event.kind;
  record.failure = event.failure;
  const int count =
      event.bytes == nullptr ? 0 : std::clamp(event.count, 0, static_cast<int>(kMaxTrafficBytes));
  // The clamp above keeps the count within the array; a null pointer or negative count gives zero
  // bytes.
  record.count = static_cast<std::uint8_t>(count);
  std::copy_n(event.bytes == nullptr ? record.bytes.data() : event.bytes, count,
              record.bytes.begin());
  if (event.kind == TrafficEvent::Kind::Request) {
    // Zero-filled, so a request shorter than a full frame still has defined bytes in every field.
    RequestBytes request{};
    std::copy_n(record.bytes.begin(), std::min<std::size_t>(count, kRequestSize), request.begin());
    pending_ = request;
  } else if (event.kind != TrafficEvent::Kind::Dropped) {  // dropped bytes answer no request
    // Emptied after this use: a second reply without a new request gets no request.
    record.request = pending_;                             // one reply answers one request
    pending_.reset();
  }
  return record;
}

std::string MonitorLine(const TrafficRecord& record) {
  char time[32];
  // Right-aligned in ten columns, so 12.3456 gets three leading spaces.
  std::snprintf(time, sizeof time, "%10.4f", std::chrono::duration<double>(record.time).count());
  std::string line = time;
  line += record.kind == TrafficEvent::Kind::Request ? "  TX  " : "  RX  ";

  std::string hex = HexBytes(record.bytes.data(), record.count);
  // Columns line up up to a whole reply; a longer failed read pushes the rest right.
  constexpr std::size_t kHexWidth = 3 * kReplySize - 1;
  // Pads only: without the max, resize would cut off the end of a longer read. Ten bytes take 29
  // columns, 20 digits and 9 spaces.
  hex.resize(std::max(hex.size(), kHexWidth), ' ');
  line += hex;
  line += "  ";

  if (record.kind == TrafficEvent::Kind::Request) {
    RequestBytes request{};
    std::copy_n(record.bytes.begin(), std::min<std::size_t>(record.count, kRequestSize),
                request.begin());
    line += Addressed(request);
    Append(line, RequestDetails(request));
    return line;
  }
  if (record.kind == TrafficEvent::Kind::Dropped) {
    line += "dropped while the line settled (" + std::to_string(record.count) + " bytes)";
    return line;
  }

  // Stays zero when no request is known, and ReplyDetails then looks up code 0 like any other.
  std::uint8_t command = 0;
  if (record.request) {
    line += Addressed(*record.request);
    command = (*record.request)[kReqCommand];
  } else {
    line += "no request";
  }
  ReplyBytes reply{};
  std::copy_n(record.bytes.begin(), std::min<std::size_t>(record.count, kReplySize), reply.begin());
  // Time-outs, short reads and lost ports are not decoded, since the zero-filled tail of `reply`
  // would pass for data. A bad checksum still shows the figures, marked as bad.
  switch (record.failure) {
    case ReplyFailure::None:
      Append(line, ReplyDetails(reply, command));
      Append(line, "checksum good");
      break;
    case ReplyFailure::BadChecksum:
      Append(line, ReplyDetails(reply, command));
      Append(line, "checksum bad");
      break;
    case ReplyFailure::TimedOut:
      Append(line, "time-out");
      break;
    case ReplyFailure::Short:
      Append(line, "short (" + std::to_string(record.count) + " bytes)");
      break;
    case ReplyFailure::PortLost:
      Append(line, "port lost");
      break;
    case ReplyFailure::Stray:
      Append(line, ReplyDetails(reply, command));
      // The line opens with the address asked and ends with the one in the reply: a request to 3
      // answered by 5 shows both.
      Append(line, "stray: from address " + std::to_string(reply[kRepAddress]) + ", refused");
      break;
  }
  return line;
}

}  // namespace k5861
