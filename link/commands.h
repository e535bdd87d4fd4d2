// Every command the program sends, as one table. A write code 0x8n and the read code 0x9n
// address the same stored parameter; the cut reads are the live-reading codes plus 0x20.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace k5861 {

// Live readings (d0: phase for the three-phase kinds, untouched for the single-channel ones).
inline constexpr std::uint8_t kCmdReadFrequency = 0x46;
inline constexpr std::uint8_t kCmdReadCurrent = 0x49;
inline constexpr std::uint8_t kCmdReadVoltage = 0x55;
inline constexpr std::uint8_t kCmdReadActivePower = 0x50;
inline constexpr std::uint8_t kCmdReadReactivePower = 0x51;
// Readings stored in the last cut.
inline constexpr std::uint8_t kCmdReadCutFrequency = 0x66;
inline constexpr std::uint8_t kCmdReadCutCurrent = 0x69;
inline constexpr std::uint8_t kCmdReadCutVoltage = 0x75;
inline constexpr std::uint8_t kCmdReadCutActivePower = 0x70;
inline constexpr std::uint8_t kCmdReadCutReactivePower = 0x71;
inline constexpr std::uint8_t kCutCommandOffset = 0x20;
// Cut trigger, always to address 250; d0/d1 the cut number, low byte first.
inline constexpr std::uint8_t kCmdRecordCut = 0x77;
// Address, baud rate, user text, identification.
inline constexpr std::uint8_t kCmdWriteAddress = 0x80;
inline constexpr std::uint8_t kCmdWriteBaudRate = 0x8D;
inline constexpr std::uint8_t kCmdWriteTextChar = 0x8E;
inline constexpr std::uint8_t kCmdReadInfo = 0x9E;
// Stored parameters (value in d0..d2 for the writes; the reads leave d0..d2 alone).
inline constexpr std::uint8_t kCmdWriteParam1 = 0x81;
inline constexpr std::uint8_t kCmdWriteParam2 = 0x82;
inline constexpr std::uint8_t kCmdWriteParam3 = 0x83;
inline constexpr std::uint8_t kCmdReadParam1 = 0x91;
inline constexpr std::uint8_t kCmdReadParam2 = 0x92;
inline constexpr std::uint8_t kCmdReadParam3 = 0x93;
// Calibration: high digit the channel (A phase a / single, B, C, D frequency), low digit the
// quantity and step (1 voltage, 2 voltage upper mark, 3 activate voltage; 4, 5, 6 current).
inline constexpr std::uint8_t kCmdCalibrateUa = 0xA1;
inline constexpr std::uint8_t kCmdCalibrateUaHigh = 0xA2;
inline constexpr std::uint8_t kCmdActivateCalibrationU = 0xA3;
inline constexpr std::uint8_t kCmdCalibrateIa = 0xA4;
inline constexpr std::uint8_t kCmdCalibrateIaHigh = 0xA5;
inline constexpr std::uint8_t kCmdActivateCalibrationI = 0xA6;
inline constexpr std::uint8_t kCmdCalibrateUb = 0xB1;
inline constexpr std::uint8_t kCmdCalibrateIb = 0xB4;
inline constexpr std::uint8_t kCmdCalibrateUc = 0xC1;
inline constexpr std::uint8_t kCmdCalibrateIc = 0xC4;
inline constexpr std::uint8_t kCmdCalibrateF = 0xD1;
// Raw ADC sample; d0 = channel 1..7; reply bytes 5..6 the signed sample.
inline constexpr std::uint8_t kCmdReadAdcSample = 0xE1;

// Command 0x77 goes to this address whatever the address box holds.
inline constexpr std::uint8_t kRecordCutAddress = 250;
// Pause after every request that changes the instrument (no reply is read to those).
inline constexpr std::chrono::milliseconds kWritePause{200};

struct CommandInfo {
  std::uint8_t code;
  std::string_view name;  // a short name for traffic views and logs
  bool readsReply;        // false: no reply is read, Link::SendCommand pauses kWritePause
};

inline constexpr std::array<CommandInfo, 33> kCommands{{
    {kCmdReadFrequency, "ReadFrequency", true},
    {kCmdReadCurrent, "ReadCurrent", true},
    {kCmdReadVoltage, "ReadVoltage", true},
    {kCmdReadActivePower, "ReadActivePower", true},
    {kCmdReadReactivePower, "ReadReactivePower", true},
    {kCmdReadCutFrequency, "ReadCutFrequency", true},
    {kCmdReadCutCurrent, "ReadCutCurrent", true},
    {kCmdReadCutVoltage, "ReadCutVoltage", true},
    {kCmdReadCutActivePower, "ReadCutActivePower", true},
    {kCmdReadCutReactivePower, "ReadCutReactivePower", true},
    {kCmdRecordCut, "RecordCut", false},
    {kCmdWriteAddress, "WriteAddress", false},
    {kCmdWriteBaudRate, "WriteBaudRate", false},
    {kCmdWriteTextChar, "WriteTextChar", false},
    {kCmdReadInfo, "ReadInfo", true},
    {kCmdWriteParam1, "WriteParam1", false},
    {kCmdWriteParam2, "WriteParam2", false},
    {kCmdWriteParam3, "WriteParam3", false},
    {kCmdReadParam1, "ReadParam1", true},
    {kCmdReadParam2, "ReadParam2", true},
    {kCmdReadParam3, "ReadParam3", true},
    {kCmdCalibrateUa, "CalibrateUa", false},
    {kCmdCalibrateUaHigh, "CalibrateUaHigh", false},
    {kCmdActivateCalibrationU, "ActivateCalibrationU", false},
    {kCmdCalibrateIa, "CalibrateIa", false},
    {kCmdCalibrateIaHigh, "CalibrateIaHigh", false},
    {kCmdActivateCalibrationI, "ActivateCalibrationI", false},
    {kCmdCalibrateUb, "CalibrateUb", false},
    {kCmdCalibrateIb, "CalibrateIb", false},
    {kCmdCalibrateUc, "CalibrateUc", false},
    {kCmdCalibrateIc, "CalibrateIc", false},
    {kCmdCalibrateF, "CalibrateF", false},
    {kCmdReadAdcSample, "ReadAdcSample", true},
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
  constexpr std::uint8_t live[] = {kCmdReadFrequency, kCmdReadCurrent, kCmdReadVoltage,
                                   kCmdReadActivePower, kCmdReadReactivePower};
  for (auto code : live)
    if (!HasCommand(static_cast<std::uint8_t>(code + kCutCommandOffset))) return false;
  return true;
}
}  // namespace detail

static_assert(detail::CommandCodesUnique(), "command codes must be unique");
static_assert(detail::CutCodesPairWithLiveCodes(), "every live reading has its cut twin");
static_assert(kCmdReadParam1 - kCmdWriteParam1 == 0x10 && kCmdReadParam3 - kCmdWriteParam3 == 0x10);

}  // namespace k5861
