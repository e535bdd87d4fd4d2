// Which instrument answers a Modbus unit id, and what a request to it gets.
//
// An instrument is the unit whose id is its address plus its line's unit-id offset, so that two
// lines with instruments at the same address can both be served. The gateway is read-only: the
// answer to a request comes from the polled state alone and nothing of it reaches a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lines/line_state.h"
#include "modbus/register_map.h"

namespace k5861::modbus {

// Modbus exception codes the gateway answers with.
inline constexpr std::uint8_t kIllegalFunction = 0x01;
inline constexpr std::uint8_t kIllegalDataAddress = 0x02;
inline constexpr std::uint8_t kIllegalDataValue = 0x03;
inline constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
inline constexpr std::uint8_t kGatewayTargetFailed = 0x0B;

// The function codes answered with registers: read holding registers (0x03) and read input
// registers (0x04), both from the same map. Every other code, each write among them, is an
// illegal function.
inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kReadInputRegisters = 0x04;

// The unit id of `instrument` on `line`; it may fall outside 0..255 (see UnitIdProblems).
int UnitId(const lines::LineState& line, const lines::InstrumentState& instrument);

// What is wrong with the unit ids of `lines`, one sentence each: an id outside 0..255, or two
// instruments with one id. Empty when every instrument has an id of its own.
std::vector<std::string> UnitIdProblems(const std::vector<lines::LineState>& lines);

enum class UnitState {
  kUnknown,  // no instrument has this id
  kDown,     // its line's port is closed, it has not been identified, or its last cycle failed
  kUp,
};

struct UnitAnswer {
  UnitState state = UnitState::kUnknown;
  Registers registers{};  // filled when kUp
};

// The instrument with id `unit` (the first one, should two share it) and its registers at `now`.
UnitAnswer FindUnit(const std::vector<lines::LineState>& lines, std::uint8_t unit,
                    lines::SteadyClock::time_point now);

// The size of the MBAP header before the unit id's following function code.
inline constexpr std::size_t kMbapSize = 7;

enum class Action {
  kAnswer,     // answer with the registers (the read's address and quantity still checked)
  kException,  // answer with `exception`
  kDrop,       // not a Modbus TCP request: close the connection
};

struct Decision {
  Action action = Action::kDrop;
  std::uint8_t exception = 0;
  Registers registers{};
};

// What one request (the MBAP header and the PDU, as received) gets. A request whose protocol id
// is not 0, whose MBAP length disagrees with the bytes received, or whose function code is 0 or
// from 0x80 on (the exception responses' codes) is dropped; a function other
// than the two reads is an illegal function whatever the unit; then an unknown unit is 0x0A
// and an instrument that is down 0x0B.
Decision DecideRequest(std::span<const std::uint8_t> request,
                       const std::vector<lines::LineState>& lines,
                       lines::SteadyClock::time_point now);

}  // namespace k5861::modbus
