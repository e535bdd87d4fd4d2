// The gateway's request path as a client drives it: the input is the byte stream of one
// connection, written into one end of a socket pair whose other end is served by
// ServeConnection (libmodbus's framing, then our checks and answers). Whatever comes in, the
// connection ends by itself and everything sent back is a whole Modbus TCP response that a
// client may get: a read answered only for a unit that is up, an exception from the gateway's
// set, and no write ever acknowledged.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "modbus/server.h"
#include "modbus/units.h"
#include "readings/cycle_record.h"

using k5861::fuzz::Require;

namespace {

using namespace k5861;

constexpr std::size_t kMaxInput = 2048;  // keeps every reply inside the socket's buffer
constexpr std::uint8_t kUpUnit = 3;
constexpr std::uint8_t kDownUnit = 12;
constexpr std::uint8_t kOffsetUnit = 103;  // address 3 of the second line

std::vector<lines::LineState> State() {
  auto instrument = [](std::uint8_t address, std::uint8_t kind, bool up) {
    lines::InstrumentState state;
    state.address = address;
    state.kind = kind;
    state.readings = KindReadings(kind);
    for (auto& reading : state.readings) reading.value = 1.5;
    state.up = up;
    return state;
  };
  lines::LineState first;
  first.name = "first";
  first.portOpen = true;
  first.instruments = {instrument(kUpUnit, 'P', true), instrument(kDownUnit, 'U', false)};
  lines::LineState second = first;
  second.name = "second";
  second.unitOffset = 100;
  second.instruments = {instrument(3, 'F', true)};
  return {first, second};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  int pair[2];
  Require(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0, "a socket pair");
  const int client = pair[0];
  Require(::write(client, data, size) == static_cast<ssize_t>(size), "the input is written whole");
  ::shutdown(client, SHUT_WR);

  modbus::ServerOptions options;
  options.byteTimeout = std::chrono::milliseconds(50);
  options.idleTimeout = std::chrono::milliseconds(1000);
  modbus::RequestTally tally;
  const auto lines = State();
  const auto end = modbus::ServeConnection(
      pair[1], options, [&lines] { return lines; }, [] { return false; }, tally);
  Require(end != modbus::ConnectionEnd::kStopped && end != modbus::ConnectionEnd::kIdle,
          "a connection whose client has sent everything ends by its bytes");

  std::vector<std::uint8_t> replies;
  std::array<std::uint8_t, 4096> chunk{};
  ssize_t got;
  while ((got = ::read(client, chunk.data(), chunk.size())) > 0)
    replies.insert(replies.end(), chunk.begin(), chunk.begin() + got);
  ::close(client);

  std::size_t at = 0;
  std::uint64_t count = 0;
  while (at < replies.size()) {
    Require(replies.size() - at >= modbus::kMbapSize + 2, "a reply holds a header and a PDU");
    const std::uint8_t* reply = replies.data() + at;
    Require(reply[2] == 0 && reply[3] == 0, "a reply's protocol id is 0");
    const std::size_t length = reply[4] << 8 | reply[5];
    Require(length >= 3 && at + modbus::kMbapSize - 1 + length <= replies.size(),
            "a reply is as long as its header says");
    const std::uint8_t unit = reply[6];
    const std::uint8_t function = reply[7];
    if (function & 0x80) {
      const std::uint8_t exception = reply[8];
      Require(length == 3, "an exception is one byte");
      switch (exception) {
        case modbus::kIllegalFunction:
          break;
        case modbus::kIllegalDataAddress:
        case modbus::kIllegalDataValue:
          Require(unit == kUpUnit || unit == kOffsetUnit,
                  "the register range is checked for a unit that is up only");
          break;
        case modbus::kGatewayPathUnavailable:
          Require(unit != kUpUnit && unit != kOffsetUnit && unit != kDownUnit,
                  "0x0A is for a unit nobody has");
          break;
        case modbus::kGatewayTargetFailed:
          Require(unit == kDownUnit, "0x0B is for the unit that is down");
          break;
        default:
          Require(false, "an exception from the gateway's set");
      }
    } else {
      Require(function == modbus::kReadInputRegisters || function == modbus::kReadHoldingRegisters,
              "only the two reads are answered with data: no write is acknowledged");
      Require(unit == kUpUnit || unit == kOffsetUnit, "registers only from a unit that is up");
      Require(reply[8] % 2 == 0 && length == 3u + reply[8], "the byte count covers the words");
    }
    at += modbus::kMbapSize - 1 + length;
    ++count;
  }
  Require(count == tally.answered + tally.exceptions, "one reply a request answered");
  Require(count <= size / (modbus::kMbapSize + 1), "no more replies than requests");
  return 0;
}
