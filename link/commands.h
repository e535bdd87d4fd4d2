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

// What a command does.
enum class CommandGroup : std::uint8_t {
  LiveReading,     // a reading as the instrument measures it now
  CutReading,      // a reading stored in the last cut
  RecordCut,       // every instrument stores a cut
  Identification,  // kind, version and one user text character
  Setting,         // a stored setting is written
  SettingRead,     // a stored parameter is read
  Calibration,     // a calibration step
  AdcSample,       // one raw ADC sample
};

// What d0..d2 of a request carry. A byte the command does not name is a leftover of the
// previous request and means nothing to the instrument.
enum class RequestData : std::uint8_t {
  None,        // nothing: d0..d2 are leftovers
  Phase,       // d0: the phase letter (three-phase kinds; single-channel kinds ignore it)
  Value,       // d0, d1: the mantissa, low byte first; d2: the exponent
  CutNumber,   // d0, d1: the cut number, low byte first
  NewAddress,  // d0: the new address
  BaudIndex,   // d0: the index of the new rate among the nine
  TextChar,    // d0: the position 0..31; d1: the character in code page 866
  Position,    // d0: the position of the user text character the reply carries
  Channel,     // d0: the ADC input 1..7
};

// What a reply's bytes 5..7 hold. None: no reply is read (the command changes the instrument,
// Link::SendCommand pauses kWritePause after it).
enum class ReplyData : std::uint8_t {
  None,
  Value,   // a value, mantissa and exponent; bytes 3..4 the status word (the cut number of a cut
           // read)
  Info,    // byte 5: the user text character, 6: the kind letter, 7: the firmware version
  Sample,  // bytes 5..6: the signed raw sample
};

// The channel a calibration command calibrates: the first (phase a of the three-phase kinds,
// the one channel of the others), the second and third phases, or the frequency.
enum class CalibrationChannel : std::uint8_t { None, First, Second, Third, Frequency };

// What a calibration command does to its channel: take the reference value, take the upper
// mark's reference (version 0 of the ammeter and voltmeter), or activate the marks taken.
enum class CalibrationStage : std::uint8_t { None, Reference, UpperMark, Activation };

struct CalibrationTarget {
  char quantity = 0;  // 'U', 'I' or 'F'
  CalibrationChannel channel = CalibrationChannel::None;
  CalibrationStage stage = CalibrationStage::None;
};

struct CommandInfo {
  std::uint8_t code;
  std::string_view name;  // a short name for traffic views and logs
  CommandGroup group;
  RequestData request;
  ReplyData reply;
  char quantity = 0;                // a reading's quantity letter: 'F', 'I', 'U', 'P', 'Q'
  std::uint8_t readBack = 0;        // a setting's read command, 0 where none reads it back
  CalibrationTarget calibration{};  // a calibration command's channel and stage

  constexpr bool ReadsReply() const { return reply != ReplyData::None; }
};

// Each command once; the table's length is that of the list, so an entry left out is missing,
// never a zero command.
inline constexpr auto kCommands = std::to_array<CommandInfo>({
    {kCmdReadFrequency, "ReadFrequency", CommandGroup::LiveReading, RequestData::Phase,
     ReplyData::Value, 'F'},
    {kCmdReadCurrent, "ReadCurrent", CommandGroup::LiveReading, RequestData::Phase,
     ReplyData::Value, 'I'},
    {kCmdReadVoltage, "ReadVoltage", CommandGroup::LiveReading, RequestData::Phase,
     ReplyData::Value, 'U'},
    {kCmdReadActivePower, "ReadActivePower", CommandGroup::LiveReading, RequestData::Phase,
     ReplyData::Value, 'P'},
    {kCmdReadReactivePower, "ReadReactivePower", CommandGroup::LiveReading, RequestData::Phase,
     ReplyData::Value, 'Q'},
    {kCmdReadCutFrequency, "ReadCutFrequency", CommandGroup::CutReading, RequestData::Phase,
     ReplyData::Value, 'F'},
    {kCmdReadCutCurrent, "ReadCutCurrent", CommandGroup::CutReading, RequestData::Phase,
     ReplyData::Value, 'I'},
    {kCmdReadCutVoltage, "ReadCutVoltage", CommandGroup::CutReading, RequestData::Phase,
     ReplyData::Value, 'U'},
    {kCmdReadCutActivePower, "ReadCutActivePower", CommandGroup::CutReading, RequestData::Phase,
     ReplyData::Value, 'P'},
    {kCmdReadCutReactivePower, "ReadCutReactivePower", CommandGroup::CutReading, RequestData::Phase,
     ReplyData::Value, 'Q'},
    {kCmdRecordCut, "RecordCut", CommandGroup::RecordCut, RequestData::CutNumber, ReplyData::None},
    {kCmdWriteAddress, "WriteAddress", CommandGroup::Setting, RequestData::NewAddress,
     ReplyData::None},
    {kCmdWriteBaudRate, "WriteBaudRate", CommandGroup::Setting, RequestData::BaudIndex,
     ReplyData::None},
    {kCmdWriteTextChar, "WriteTextChar", CommandGroup::Setting, RequestData::TextChar,
     ReplyData::None},
    {kCmdReadInfo, "ReadInfo", CommandGroup::Identification, RequestData::Position,
     ReplyData::Info},
    {kCmdWriteParam1, "WriteParam1", CommandGroup::Setting, RequestData::Value, ReplyData::None, 0,
     kCmdReadParam1},
    {kCmdWriteParam2, "WriteParam2", CommandGroup::Setting, RequestData::Value, ReplyData::None, 0,
     kCmdReadParam2},
    {kCmdWriteParam3, "WriteParam3", CommandGroup::Setting, RequestData::Value, ReplyData::None, 0,
     kCmdReadParam3},
    {kCmdReadParam1, "ReadParam1", CommandGroup::SettingRead, RequestData::None, ReplyData::Value},
    {kCmdReadParam2, "ReadParam2", CommandGroup::SettingRead, RequestData::None, ReplyData::Value},
    {kCmdReadParam3, "ReadParam3", CommandGroup::SettingRead, RequestData::None, ReplyData::Value},
    {kCmdCalibrateUa,
     "CalibrateUa",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'U', CalibrationChannel::First, CalibrationStage::Reference}},
    {kCmdCalibrateUaHigh,
     "CalibrateUaHigh",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'U', CalibrationChannel::First, CalibrationStage::UpperMark}},
    {kCmdActivateCalibrationU,
     "ActivateCalibrationU",
     CommandGroup::Calibration,
     RequestData::None,
     ReplyData::None,
     0,
     0,
     {'U', CalibrationChannel::First, CalibrationStage::Activation}},
    {kCmdCalibrateIa,
     "CalibrateIa",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'I', CalibrationChannel::First, CalibrationStage::Reference}},
    {kCmdCalibrateIaHigh,
     "CalibrateIaHigh",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'I', CalibrationChannel::First, CalibrationStage::UpperMark}},
    {kCmdActivateCalibrationI,
     "ActivateCalibrationI",
     CommandGroup::Calibration,
     RequestData::None,
     ReplyData::None,
     0,
     0,
     {'I', CalibrationChannel::First, CalibrationStage::Activation}},
    {kCmdCalibrateUb,
     "CalibrateUb",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'U', CalibrationChannel::Second, CalibrationStage::Reference}},
    {kCmdCalibrateIb,
     "CalibrateIb",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'I', CalibrationChannel::Second, CalibrationStage::Reference}},
    {kCmdCalibrateUc,
     "CalibrateUc",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'U', CalibrationChannel::Third, CalibrationStage::Reference}},
    {kCmdCalibrateIc,
     "CalibrateIc",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'I', CalibrationChannel::Third, CalibrationStage::Reference}},
    {kCmdCalibrateF,
     "CalibrateF",
     CommandGroup::Calibration,
     RequestData::Value,
     ReplyData::None,
     0,
     0,
     {'F', CalibrationChannel::Frequency, CalibrationStage::Reference}},
    {kCmdReadAdcSample, "ReadAdcSample", CommandGroup::AdcSample, RequestData::Channel,
     ReplyData::Sample},
});
static_assert(kCommands.size() == 33, "every command the program sends, once");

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
// The index of `code` in the table, -1 when it is not there. (The checks below compare
// indices, not pointers: a compiler instrumenting pointer comparisons cannot fold those.)
constexpr int CommandIndex(std::uint8_t code) {
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    if (kCommands[i].code == code) return static_cast<int>(i);
  return -1;
}
// A reading names its quantity, and every live reading has its cut twin 0x20 above it with
// the same quantity.
constexpr bool ReadingsPairUp() {
  for (const auto& c : kCommands) {
    const bool reading =
        c.group == CommandGroup::LiveReading || c.group == CommandGroup::CutReading;
    if (reading != (c.quantity != 0)) return false;
    if (c.group != CommandGroup::LiveReading) continue;
    const int cut = CommandIndex(static_cast<std::uint8_t>(c.code + kCutCommandOffset));
    if (cut < 0 || kCommands[cut].group != CommandGroup::CutReading ||
        kCommands[cut].quantity != c.quantity)
      return false;
  }
  return true;
}
// A setting read back names a read of the same parameter, which reads a value.
constexpr bool ReadBacksAreReads() {
  for (const auto& c : kCommands) {
    if (c.readBack == 0) continue;
    const int read = CommandIndex(c.readBack);
    if (c.group != CommandGroup::Setting || read < 0 ||
        kCommands[read].group != CommandGroup::SettingRead ||
        kCommands[read].reply != ReplyData::Value)
      return false;
  }
  return true;
}
// A calibration command names its channel and stage, and nothing else does; the code's high
// digit is the channel (A the first, B, C, D the frequency), the low digit the quantity and the
// stage (1 reference, 2 upper mark, 3 activation of the voltage; 4, 5, 6 of the current).
constexpr bool CalibrationTargetsMatchCodes() {
  for (const auto& c : kCommands) {
    const CalibrationTarget& t = c.calibration;
    const bool calibration = c.group == CommandGroup::Calibration;
    if (calibration != (t.stage != CalibrationStage::None)) return false;
    if (!calibration) {
      if (t.quantity != 0 || t.channel != CalibrationChannel::None) return false;
      continue;
    }
    const int high = c.code >> 4, low = c.code & 0x0F;
    if (high < 0xA || high > 0xD || static_cast<int>(t.channel) != high - 0xA + 1) return false;
    const char quantity = high == 0xD ? 'F' : low <= 3 ? 'U' : 'I';
    const int stage = (low - 1) % 3 + 1;
    if (low < 1 || low > 6 || t.quantity != quantity || static_cast<int>(t.stage) != stage)
      return false;
  }
  return true;
}
// Only what the instrument answers has a reply to read.
constexpr bool RepliesMatchGroups() {
  for (const auto& c : kCommands) {
    const bool silent = c.group == CommandGroup::Setting || c.group == CommandGroup::Calibration ||
                        c.group == CommandGroup::RecordCut;
    if (silent == c.ReadsReply()) return false;
  }
  return true;
}
}  // namespace detail

static_assert(detail::CommandCodesUnique(), "command codes must be unique");
static_assert(detail::ReadingsPairUp(), "every live reading has its cut twin");
static_assert(detail::ReadBacksAreReads(), "a setting is read back by a read of its parameter");
static_assert(detail::RepliesMatchGroups(), "only reads have replies");
static_assert(detail::CalibrationTargetsMatchCodes(),
              "a calibration command's channel and stage are those its code carries");

}  // namespace k5861
