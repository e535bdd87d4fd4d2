#include "service/calibration.h"

#include <array>
#include <string_view>

#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"

namespace k5861::service {
namespace {

enum class Version { Zero, Other, Any };
// The box that must be ticked for a row: none, one of the dialog's six by its place, or the
// box of the command's own quantity and channel (the three-phase kinds' rows).
enum class Box { None, Ia, Ib, Ic, Ua, Ub, Uc, OfChannel };

constexpr std::uint32_t kFirst = 0x01;
constexpr std::uint32_t kSecond = 0x02;
constexpr std::uint32_t kEither = kFirst | kSecond;

// One row of the calibration table: sent when the kind and version match, the box (if any) is
// ticked and, when `changed` is not 0, one of those edits was touched. The command's channel,
// quantity and stage are in the command table.
struct CalibrationRow {
  std::string_view kinds;
  Version version;
  Box box;
  std::uint32_t changed;
  std::uint8_t command;
};

// Walked from top to bottom; this is the order on the wire.
constexpr std::array<CalibrationRow, 15> kRows{{
    {"I", Version::Zero, Box::Ia, 0, kCmdCalibrateIaHigh},
    {"I", Version::Zero, Box::Ib, 0, kCmdCalibrateIa},
    {"I", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationI},
    {"I", Version::Other, Box::None, kFirst, kCmdCalibrateIaHigh},
    {"U", Version::Zero, Box::Ia, 0, kCmdCalibrateUaHigh},
    {"U", Version::Zero, Box::Ib, 0, kCmdCalibrateUa},
    {"U", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationU},
    {"U", Version::Other, Box::None, kFirst, kCmdCalibrateUaHigh},
    {"F", Version::Any, Box::None, kFirst, kCmdCalibrateF},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateIa},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateIb},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateIc},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateUa},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateUb},
    {"PQ", Version::Any, Box::OfChannel, kEither, kCmdCalibrateUc},
}};

// Walks the table by value: a pointer compared in a constant expression is refused when the
// build instruments pointers (-fsanitize=undefined).
constexpr bool IsCalibrationCommand(std::uint8_t code) {
  for (const CommandInfo& info : kCommands)
    if (info.code == code) return info.group == CommandGroup::Calibration;
  return false;
}

constexpr bool EveryRowHasACommand() {
  for (const CalibrationRow& row : kRows)
    if (!IsCalibrationCommand(row.command) || row.kinds.empty()) return false;
  return true;
}
static_assert(EveryRowHasACommand(),
              "a row left out of kRows would be a zero one; each row sends a calibration");

// The box of a three-phase channel's current or voltage.
Box BoxOf(const CalibrationTarget& target) {
  constexpr Box kCurrent[] = {Box::Ia, Box::Ib, Box::Ic};
  constexpr Box kVoltage[] = {Box::Ua, Box::Ub, Box::Uc};
  const auto phase = static_cast<int>(target.channel) - static_cast<int>(CalibrationChannel::First);
  if (phase < 0 || phase > 2) return Box::None;
  return target.quantity == 'I' ? kCurrent[phase] : kVoltage[phase];
}

// Where a command's value comes from: an activation takes none; the three-phase kinds take the
// voltage from the second edit; everything else comes from the first.
CalibrationInput InputOf(const CalibrationTarget& target, std::uint8_t letter) {
  if (target.stage == CalibrationStage::Activation) return CalibrationInput::None;
  return IsThreePhase(letter) && target.quantity == 'U' ? CalibrationInput::Second
                                                        : CalibrationInput::First;
}

bool RowMatches(const CalibrationRow& row, std::uint8_t letter, std::uint8_t version) {
  if (letter == 0 || row.kinds.find(static_cast<char>(letter)) == std::string_view::npos)
    return false;
  switch (row.version) {
    case Version::Zero:
      return version == 0;
    case Version::Other:
      return version != 0;
    case Version::Any:
      return true;
  }
  return false;
}

bool Ticked(Box box, const CalibrationChoice& choice) {
  switch (box) {
    case Box::OfChannel:
      return false;  // resolved to the channel's own box first
    case Box::None:
      return true;
    case Box::Ia:
      return choice.ia;
    case Box::Ib:
      return choice.ib;
    case Box::Ic:
      return choice.ic;
    case Box::Ua:
      return choice.ua;
    case Box::Ub:
      return choice.ub;
    case Box::Uc:
      return choice.uc;
  }
  return false;
}

}  // namespace

std::vector<CalibrationStep> CalibrationSteps(std::uint8_t letter, std::uint8_t version,
                                              const CalibrationChoice& choice) {
  const std::uint32_t changed =
      (choice.firstChanged ? kFirst : 0u) | (choice.secondChanged ? kSecond : 0u);
  std::vector<CalibrationStep> steps;
  for (const CalibrationRow& row : kRows) {
    const CalibrationTarget& target = FindCommand(row.command)->calibration;
    const Box box = row.box == Box::OfChannel ? BoxOf(target) : row.box;
    if (!RowMatches(row, letter, version) || !Ticked(box, choice)) continue;
    if (row.changed != 0 && (changed & row.changed) == 0) continue;
    steps.push_back(CalibrationStep{row.command, InputOf(target, letter), std::nullopt});
  }
  return steps;
}

bool FirstRowExclusive(std::uint8_t letter, std::uint8_t version) {
  return (letter == 'I' || letter == 'U') && version == 0;
}

bool SendCalibration(Link& link, std::uint8_t address, std::span<const CalibrationStep> steps,
                     OperationControl& control) {
  for (const CalibrationStep& step : steps)
    if (step.value && CheckValueToSend(*step.value) != SendRefusal::None) return false;
  const int total = static_cast<int>(steps.size());
  int sent = 0;
  for (const CalibrationStep& step : steps) {
    if (control.StopRequested()) break;
    if (step.value) EncodeValue(*step.value, link.RequestFrame);
    link.SendCommand(address, step.command);
    control.Progress(++sent, total);
  }
  return true;
}

}  // namespace k5861::service
