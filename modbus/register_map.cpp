/*
 * Lays out one instrument's polled state as a fixed array of 16-bit registers. InstrumentRegisters
 * fills the reading slots through FloatRegisters, then the info block, with AgeSeconds supplying a
 * clamped age. RegistersFloat reverses FloatRegisters, and the results depend on the arguments
 * alone.
 */
#include "modbus/register_map.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

namespace k5861::modbus {

std::array<std::uint16_t, 2> FloatRegisters(float value) {
  static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
  // 1.0f has the bits 0x3F800000, so the registers are 0x3F80 and 0x0000.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

float RegistersFloat(std::uint16_t high, std::uint16_t low) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(high) << 16 | low);
}

namespace {

std::uint16_t AgeSeconds(const lines::InstrumentState& instrument,
                         lines::SteadyClock::time_point now) {
  if (!instrument.lastGoodReply) return kAgeUnknown;
  const auto age =
      std::chrono::duration_cast<std::chrono::seconds>(now - *instrument.lastGoodReply);
  // A reply stamped after `now` (a snapshot taken a moment after the clock was read) is fresh.
  if (age.count() <= 0) return 0;
  // Has to come before the cast, where 65536 seconds would wrap to 0 and look fresh.
  if (age.count() >= kAgeUnknown) return kAgeUnknown;
  return static_cast<std::uint16_t>(age.count());
}

}  // namespace

Registers InstrumentRegisters(const lines::InstrumentState& instrument,
                              lines::SteadyClock::time_point now) {
  Registers registers{};
  const auto nan = FloatRegisters(std::numeric_limits<float>::quiet_NaN());
  for (int slot = 0; slot < kReadingSlots; ++slot) {
    // Each slot starts as NaN, so a missing reading cannot be taken for a measured 0.
    auto words = nan;
    if (slot < static_cast<int>(instrument.readings.size())) {
      const auto& value = instrument.readings[slot].value;
      if (value) words = FloatRegisters(static_cast<float>(*value));
    }
    registers[2 * slot] = words[0];
    registers[2 * slot + 1] = words[1];
  }
  registers[kRegMapVersion] = kMapVersion;
  registers[kRegReadingCount] =
      static_cast<std::uint16_t>(std::min<std::size_t>(instrument.readings.size(), kReadingSlots));
  registers[kRegStatus] = instrument.status.value_or(0);
  registers[kRegStatusKnown] = instrument.status ? 1 : 0;
  registers[kRegKind] = instrument.kind;
  registers[kRegFirmware] = instrument.version;
  registers[kRegAgeSeconds] = AgeSeconds(instrument, now);
  // Before the first cycle the list of failures can be empty too, hence the test of `cycles`.
  registers[kRegLastCycleGood] = instrument.cycles > 0 && instrument.failedLastCycle.empty();
  // Keeps the low 32 bits; 65537 cycles give high 1 and low 1.
  const auto cycles = static_cast<std::uint32_t>(instrument.cycles);
  registers[kRegCyclesHigh] = static_cast<std::uint16_t>(cycles >> 16);
  registers[kRegCyclesLow] = static_cast<std::uint16_t>(cycles & 0xFFFF);
  return registers;
}

}  // namespace k5861::modbus
