#include "service/calibration.h"

#include <array>
#include <string_view>

#include "link/commands.h"
#include "link/frame.h"

namespace k5861::service {
namespace {

enum class Version { Zero, Other, Any };
enum class Box { None, Ia, Ib, Ic, Ua, Ub, Uc };

constexpr std::uint32_t kFirst = 0x01;
constexpr std::uint32_t kSecond = 0x02;
constexpr std::uint32_t kEither = kFirst | kSecond;

// One row of the calibration table: sent when the kind and version match, the box (if any) is
// ticked and, when `changed` is not 0, one of those edits was touched.
struct CalibrationRow {
  std::string_view kinds;
  Version version;
  Box box;
  std::uint32_t changed;
  std::uint8_t command;
  CalibrationInput input;
};

using In = CalibrationInput;

// Walked from top to bottom; this is the order on the wire.
constexpr std::array<CalibrationRow, 15> kRows{{
    {"I", Version::Zero, Box::Ia, 0, kCmdCalibrateIaHigh, In::First},
    {"I", Version::Zero, Box::Ib, 0, kCmdCalibrateIa, In::First},
    {"I", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationI, In::None},
    {"I", Version::Other, Box::None, kFirst, kCmdCalibrateIaHigh, In::First},
    {"U", Version::Zero, Box::Ia, 0, kCmdCalibrateUaHigh, In::First},
    {"U", Version::Zero, Box::Ib, 0, kCmdCalibrateUa, In::First},
    {"U", Version::Zero, Box::Ic, 0, kCmdActivateCalibrationU, In::None},
    {"U", Version::Other, Box::None, kFirst, kCmdCalibrateUaHigh, In::First},
    {"F", Version::Any, Box::None, kFirst, kCmdCalibrateF, In::First},
    {"PQ", Version::Any, Box::Ia, kEither, kCmdCalibrateIa, In::First},
    {"PQ", Version::Any, Box::Ib, kEither, kCmdCalibrateIb, In::First},
    {"PQ", Version::Any, Box::Ic, kEither, kCmdCalibrateIc, In::First},
    {"PQ", Version::Any, Box::Ua, kEither, kCmdCalibrateUa, In::Second},
    {"PQ", Version::Any, Box::Ub, kEither, kCmdCalibrateUb, In::Second},
    {"PQ", Version::Any, Box::Uc, kEither, kCmdCalibrateUc, In::Second},
}};

constexpr bool EveryRowHasACommand() {
  for (const CalibrationRow& row : kRows)
    if (row.command == 0 || row.kinds.empty()) return false;
  return true;
}
static_assert(EveryRowHasACommand(), "a row left out of kRows would be a zero one");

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
    if (!RowMatches(row, letter, version) || !Ticked(row.box, choice)) continue;
    if (row.changed != 0 && (changed & row.changed) == 0) continue;
    steps.push_back(CalibrationStep{row.command, row.input, std::nullopt});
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
