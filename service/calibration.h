// Calibration: tells the instrument the true value of what is applied to it, one unanswered
// request per channel, in the order of the calibration table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/exchange.h"
#include "service/operation.h"

namespace k5861::service {

// Where a calibration value comes from: the first edit (current; voltage or frequency for the
// single-channel kinds), the second (the voltage of the three-phase kinds), or none (an
// activation, sent without a value).
enum class CalibrationInput { None, First, Second };

// The operator's choice: the ticked boxes of the two rows (for single-channel instruments of
// version 0 the first row's boxes are "upper mark", "lower mark" and "activate") and which
// edits were changed.
struct CalibrationChoice {
  bool ia = false, ib = false, ic = false;
  bool ua = false, ub = false, uc = false;
  bool firstChanged = false, secondChanged = false;
};

struct CalibrationStep {
  std::uint8_t command = 0;
  CalibrationInput input = CalibrationInput::None;
  std::optional<double> value;  // filled in by the caller for an input; none: d0..d2 as left
};

// The requests `choice` asks of an instrument of kind `letter` and `version`, in the order they
// go on the wire; values not filled in yet.
std::vector<CalibrationStep> CalibrationSteps(std::uint8_t letter, std::uint8_t version,
                                              const CalibrationChoice& choice);

// True for the kinds whose first row is an exclusive choice (ammeter and voltmeter of version 0).
bool FirstRowExclusive(std::uint8_t letter, std::uint8_t version);

// Sends `steps` to `address`, each followed by the write pause. A step's value, when it has
// one, goes into d0..d2 first. False, with nothing sent, when a value cannot travel
// (out of range, or not zero yet sent as zero).
// StopRequested() is asked before each step, Progress(steps sent, all steps) told after it.
bool SendCalibration(Link& link, std::uint8_t address, std::span<const CalibrationStep> steps,
                     OperationControl& control = NoControl());

}  // namespace k5861::service
