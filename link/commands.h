// Every command the program sends, as one table. A write code 0x8n and the read code 0x9n
// address the same stored parameter; the cut reads are the live-reading codes plus 0x20.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace k5861 {

// Live readings (d0: phase for the three-phase kinds, untouched for the single-channel ones).
inline constexpr std::uint8_t CmdReadFrequency = 0x46;
inline constexpr std::uint8_t CmdReadCurrent = 0x49;
inline constexpr std::uint8_t CmdReadVoltage = 0x55;
inline constexpr std::uint8_t CmdReadActivePower = 0x50;
inline constexpr std::uint8_t CmdReadReactivePower = 0x51;
// Readings stored in the last cut.
inline constexpr std::uint8_t CmdReadCutFrequency = 0x66;
inline constexpr std::uint8_t CmdReadCutCurrent = 0x69;
inline constexpr std::uint8_t CmdReadCutVoltage = 0x75;
inline constexpr std::uint8_t CmdReadCutActivePower = 0x70;
inline constexpr std::uint8_t CmdReadCutReactivePower = 0x71;
inline constexpr std::uint8_t kCutCommandOffset = 0x20;
// Cut trigger, always to address 250; d0/d1 the cut number, low byte first.
inline constexpr std::uint8_t CmdRecordCut = 0x77;
// Address, baud rate, user text, identification.
inline constexpr std::uint8_t CmdWriteAddress = 0x80;
inline constexpr std::uint8_t CmdWriteBaudRate = 0x8D;
inline constexpr std::uint8_t CmdWriteTextChar = 0x8E;
inline constexpr std::uint8_t CmdReadInfo = 0x9E;
// Stored parameters (value in d0..d2 for the writes; the reads leave d0..d2 alone).
inline constexpr std::uint8_t CmdWriteParam1 = 0x81;
inline constexpr std::uint8_t CmdWriteParam2 = 0x82;
inline constexpr std::uint8_t CmdWriteParam3 = 0x83;
inline constexpr std::uint8_t CmdReadParam1 = 0x91;
inline constexpr std::uint8_t CmdReadParam2 = 0x92;
inline constexpr std::uint8_t CmdReadParam3 = 0x93;
// Calibration: high digit the channel (A phase a / single, B, C, D frequency), low digit the
// quantity and step (1 voltage, 2 voltage upper mark, 3 activate voltage; 4, 5, 6 current).
inline constexpr std::uint8_t CmdCalibrateUa = 0xA1;
inline constexpr std::uint8_t CmdCalibrateUaHigh = 0xA2;
inline constexpr std::uint8_t CmdActivateCalibrationU = 0xA3;
inline constexpr std::uint8_t CmdCalibrateIa = 0xA4;
inline constexpr std::uint8_t CmdCalibrateIaHigh = 0xA5;
inline constexpr std::uint8_t CmdActivateCalibrationI = 0xA6;
inline constexpr std::uint8_t CmdCalibrateUb = 0xB1;
inline constexpr std::uint8_t CmdCalibrateIb = 0xB4;
inline constexpr std::uint8_t CmdCalibrateUc = 0xC1;
inline constexpr std::uint8_t CmdCalibrateIc = 0xC4;
inline constexpr std::uint8_t CmdCalibrateF = 0xD1;
// Raw ADC sample; d0 = channel 1..7; reply bytes 5..6 the signed sample.
inline constexpr std::uint8_t CmdReadAdcSample = 0xE1;

// Command 0x77 goes to this address whatever the address box holds.
inline constexpr std::uint8_t kRecordCutAddress = 250;
// Pause after every request that changes the instrument (no reply is read to those).
inline constexpr std::chrono::milliseconds kWritePause{200};

// What a command puts into d0..d2.
enum class CommandData : std::uint8_t {
  None,        // d0..d2 not set: leftovers of the previous request
  Phase,       // d0 = phase code for 'P'/'Q'; not set for the single-channel kinds
  Value,       // d0..d2 = encoded value
  Index,       // d0 = position / new address / baud index / channel / 0 for identification
  IndexChar,   // d0 = position, d1 = character
  Number16,    // d0/d1 = 16-bit number, low byte first
};

struct CommandInfo {
  std::uint8_t code;
  std::string_view name;
  CommandData data;
  bool readsReply;  // false: no reply is read, the sender pauses kWritePause instead
};

inline constexpr std::array<CommandInfo, 33> kCommands{{
    {CmdReadFrequency, "CmdReadFrequency", CommandData::None, true},
    {CmdReadCurrent, "CmdReadCurrent", CommandData::Phase, true},
    {CmdReadVoltage, "CmdReadVoltage", CommandData::Phase, true},
    {CmdReadActivePower, "CmdReadActivePower", CommandData::Phase, true},
    {CmdReadReactivePower, "CmdReadReactivePower", CommandData::Phase, true},
    {CmdReadCutFrequency, "CmdReadCutFrequency", CommandData::None, true},
    {CmdReadCutCurrent, "CmdReadCutCurrent", CommandData::Phase, true},
    {CmdReadCutVoltage, "CmdReadCutVoltage", CommandData::Phase, true},
    {CmdReadCutActivePower, "CmdReadCutActivePower", CommandData::Phase, true},
    {CmdReadCutReactivePower, "CmdReadCutReactivePower", CommandData::Phase, true},
    {CmdRecordCut, "CmdRecordCut", CommandData::Number16, false},
    {CmdWriteAddress, "CmdWriteAddress", CommandData::Index, false},
    {CmdWriteBaudRate, "CmdWriteBaudRate", CommandData::Index, false},
    {CmdWriteTextChar, "CmdWriteTextChar", CommandData::IndexChar, false},
    {CmdReadInfo, "CmdReadInfo", CommandData::Index, true},
    {CmdWriteParam1, "CmdWriteParam1", CommandData::Value, false},
    {CmdWriteParam2, "CmdWriteParam2", CommandData::Value, false},
    {CmdWriteParam3, "CmdWriteParam3", CommandData::Value, false},
    {CmdReadParam1, "CmdReadParam1", CommandData::None, true},
    {CmdReadParam2, "CmdReadParam2", CommandData::None, true},
    {CmdReadParam3, "CmdReadParam3", CommandData::None, true},
    {CmdCalibrateUa, "CmdCalibrateUa", CommandData::Value, false},
    {CmdCalibrateUaHigh, "CmdCalibrateUaHigh", CommandData::Value, false},
    {CmdActivateCalibrationU, "CmdActivateCalibrationU", CommandData::None, false},
    {CmdCalibrateIa, "CmdCalibrateIa", CommandData::Value, false},
    {CmdCalibrateIaHigh, "CmdCalibrateIaHigh", CommandData::Value, false},
    {CmdActivateCalibrationI, "CmdActivateCalibrationI", CommandData::None, false},
    {CmdCalibrateUb, "CmdCalibrateUb", CommandData::Value, false},
    {CmdCalibrateIb, "CmdCalibrateIb", CommandData::Value, false},
    {CmdCalibrateUc, "CmdCalibrateUc", CommandData::Value, false},
    {CmdCalibrateIc, "CmdCalibrateIc", CommandData::Value, false},
    {CmdCalibrateF, "CmdCalibrateF", CommandData::Value, false},
    {CmdReadAdcSample, "CmdReadAdcSample", CommandData::Index, true},
}};

constexpr const CommandInfo* FindCommand(std::uint8_t code) {
  for (const auto& c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

namespace detail {
constexpr bool CommandCodesUnique() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j)
      if (kCommands[i].code == kCommands[j].code) return false;
  }
  return true;
}
constexpr bool HasCommand(std::uint8_t code) {
  for (const auto& c : kCommands)
    if (c.code == code) return true;
  return false;
}
constexpr bool CutCodesPairWithLiveCodes() {
  constexpr std::uint8_t live[] = {CmdReadFrequency, CmdReadCurrent, CmdReadVoltage,
                                   CmdReadActivePower, CmdReadReactivePower};
  for (auto code : live)
    if (!HasCommand(static_cast<std::uint8_t>(code + kCutCommandOffset))) return false;
  return true;
}
}  // namespace detail

static_assert(detail::CommandCodesUnique(), "command codes must be unique");
static_assert(detail::CutCodesPairWithLiveCodes(), "every live reading has its cut twin");
static_assert(CmdReadParam1 - CmdWriteParam1 == 0x10 && CmdReadParam3 - CmdWriteParam3 == 0x10);

}  // namespace k5861
