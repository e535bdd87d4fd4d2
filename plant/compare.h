// A line file's instrument against what the instrument holds now, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lines/lines_config.h"
#include "plant/held.h"

namespace k5861::plant {

enum class Match {
  Same,     // the instrument holds what the file says
  Differs,  // it holds something else
  Unread,   // it did not answer (the instrument, or this field's exchange)
};

struct FieldRow {
  std::uint8_t address = 0;  // the entry's address
  std::string field;         // "kind", "model", "firmware", "baud", "text", "Kt", ...
  std::string inFile;        // as the file gives it (a value as the wire carries it)
  std::string onLine;        // as the instrument holds it; empty when not read
  Match match = Match::Same;
};

// The fields `entry` names against `read`, what the instrument at the entry's place (its address
// at its rate) answered. An instrument that was silent there is one row "address" (Unread); one of
// another kind differs in "kind" and is compared no further. A text is compared as the instrument
// keeps it (padded to its 32 characters), a setting as the wire carries the file's value.
std::vector<FieldRow> CompareEntry(const lines::InstrumentConfig& entry, const HeldRead& read);

// `x` as the wire carries it (the file's values are checked to be carried when the file is read).
double OnTheWire(double x);

}  // namespace k5861::plant
