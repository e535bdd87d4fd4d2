/*
 * Maps Modbus unit ids to polled instruments and decides the fate of one request. DecideRequest
 * checks the frame, then the function code, and only then asks FindUnit, which takes the registers
 * from the line states passed in. UnitIdProblems reports the clashes that FindUnit would settle by
 * taking the first match. Nothing is kept between calls.
 */
#include "modbus/units.h"

#include <map>

namespace k5861::modbus {

int UnitId(const lines::LineState& line, const lines::InstrumentState& instrument) {
  // Address 3 on a line with offset 100 is unit 103. The sum is an int so that an id beyond a byte
  // stays visible instead of wrapping.
  return static_cast<int>(instrument.address) + line.unitOffset;
}

std::vector<std::string> UnitIdProblems(const std::vector<lines::LineState>& lines) {
  std::vector<std::string> problems;
  std::map<int, std::string> owners;  // unit id -> "line L, address A"
  for (const auto& line : lines) {
    for (const auto& instrument : line.instruments) {
      const int unit = UnitId(line, instrument);
      const std::string who =
          "line " + line.name + ", address " + std::to_string(instrument.address);
      if (unit < 0 || unit > 255) {
        problems.push_back(who + ": unit id " + std::to_string(unit) +
                           " (address plus the line's offset " + std::to_string(line.unitOffset) +
                           ") is outside 0..255");
        // An id out of range is not entered in owners, so it is reported once and never as a clash
        // as well.
        continue;
      }
      // emplace leaves an existing entry alone, so with three instruments on unit 5 the second and
      // the third are both reported against the first.
      const auto [it, fresh] = owners.emplace(unit, who);
      if (!fresh)
        problems.push_back(who + ": unit id " + std::to_string(unit) + " is also that of " +
                           it->second + " (give one of the lines another unit-id offset)");
    }
  }
  return problems;
}

UnitAnswer FindUnit(const std::vector<lines::LineState>& lines, std::uint8_t unit,
                    lines::SteadyClock::time_point now) {
  for (const auto& line : lines) {
    for (const auto& instrument : line.instruments) {
      // Compared as ints: an instrument at 259 does not answer for unit 3.
      if (UnitId(line, instrument) != unit) continue;
      UnitAnswer answer;
      // The search ends at the first match even when it is down; a later instrument with the same
      // id does not stand in for it.
      if (!line.portOpen || !instrument.up || instrument.kind == 0) {
        answer.state = UnitState::kDown;
        return answer;
      }
      answer.state = UnitState::kUp;
      answer.registers = InstrumentRegisters(instrument, now);
      return answer;
    }
  }
  return {};
}

Decision DecideRequest(std::span<const std::uint8_t> request,
                       const std::vector<lines::LineState>& lines,
                       lines::SteadyClock::time_point now) {
  Decision decision;
  // At least 8 bytes, the header and a function code, must be there before the fixed indexes below
  // are read. The decision still holds its default, kDrop.
  if (request.size() < kMbapSize + 1) return decision;
  const unsigned protocol = request[2] << 8 | request[3];
  const std::size_t length = request[4] << 8 | request[5];  // the unit id and the PDU
  // The MBAP length counts what follows its own field, which ends at byte 6. A read request of 12
  // bytes must therefore say 6.
  if (protocol != 0 || length != request.size() - (kMbapSize - 1)) return decision;

  const std::uint8_t unit = request[kMbapSize - 1];
  const std::uint8_t function = request[kMbapSize];
  // Codes from 0x80 on mark exception responses and 0 is none: no client sends them, and an
  // exception to one could not be told from a reply (libmodbus would answer 0xFF as 0x7F).
  if (function == 0 || function >= 0x80) return decision;
  // From here on the request is well formed and gets a reply; the exception code is filled in by
  // whichever check fails.
  decision.action = Action::kException;
  if (function != kReadHoldingRegisters && function != kReadInputRegisters) {
    decision.exception = kIllegalFunction;
    return decision;
  }
  const UnitAnswer answer = FindUnit(lines, unit, now);
  switch (answer.state) {
    case UnitState::kUnknown:
      decision.exception = kGatewayPathUnavailable;
      return decision;
    case UnitState::kDown:
      decision.exception = kGatewayTargetFailed;
      return decision;
    case UnitState::kUp:
      break;
  }
  decision.action = Action::kAnswer;
  decision.registers = answer.registers;
  return decision;
}

}  // namespace k5861::modbus
