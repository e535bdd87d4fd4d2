// The Modbus register map of one instrument, version 1: what a SCADA or PLC reads from the unit
// of an instrument. Pure functions of the polled state; nothing here talks to the line.
//
// Input registers (function 0x04; the same values answer holding-register reads, 0x03):
//   0 .. 99    the kind's readings in the readings log's column order, reading i as an IEEE-754
//              float32 in registers 2i (high word) and 2i+1 (low word); NaN for a reading whose
//              last exchange failed and for the slots past the kind's last reading
//   100        the version of this map (1)
//   101        the number of readings of the kind
//   102        the status register of the last good measurement reply (0 when none yet)
//   103        1 when register 102 holds a status register the instrument sent, else 0
//   104        the kind letter as its ASCII code ('P' = 80)
//   105        the firmware version
//   106        seconds since the last good reply, rounded down; 65535 for none or longer
//   107        1 when every item of the last completed cycle answered, else 0
//   108, 109   completed cycles, unsigned 32 bits, high word first (wrapping)
// Registers from 110 on do not exist (exception 0x02, illegal data address).
//
// A change of any address or meaning here is a new map version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "lines/line_state.h"

namespace k5861::modbus {

inline constexpr std::uint16_t kMapVersion = 1;
inline constexpr int kReadingSlots = 50;  // readings 0..49 at registers 0..99
inline constexpr int kRegMapVersion = 100;
inline constexpr int kRegReadingCount = 101;
inline constexpr int kRegStatus = 102;
inline constexpr int kRegStatusKnown = 103;
inline constexpr int kRegKind = 104;
inline constexpr int kRegFirmware = 105;
inline constexpr int kRegAgeSeconds = 106;
inline constexpr int kRegLastCycleGood = 107;
inline constexpr int kRegCyclesHigh = 108;
inline constexpr int kRegCyclesLow = 109;
inline constexpr int kRegisterCount = 110;
inline constexpr std::uint16_t kAgeUnknown = 0xFFFF;
static_assert(2 * kReadingSlots <= kRegMapVersion, "the readings end before the info block");
static_assert(kRegisterCount <= 125, "one read (at most 125 registers) takes the whole map");

using Registers = std::array<std::uint16_t, kRegisterCount>;

// The two registers of a float32, high word first.
std::array<std::uint16_t, 2> FloatRegisters(float value);
// The float32 of two registers, high word first.
float RegistersFloat(std::uint16_t high, std::uint16_t low);

// The registers of `instrument` at the moment `now` (for the age of the last good reply).
// Readings past kReadingSlots are left out (no kind has that many).
Registers InstrumentRegisters(const lines::InstrumentState& instrument,
                              lines::SteadyClock::time_point now);

}  // namespace k5861::modbus
