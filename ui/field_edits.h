// Where each reading's edit sits in the windows that show readings: the main window places every
// one of them, the cuts dialog the measurement group's. One row per Field, in the order of Field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/kinds.h"

namespace k5861::ui {

// The group box an edit sits in (the main window's; the cuts dialog has the first only).
enum class EditGroup : std::uint8_t { Measurements, Ratios, Setpoints, UserText, Status };

struct FieldEditPlace {
  Field field;
  const char* name;  // the edit's objectName
  EditGroup group;
  int left;  // within the group box, at the designed size
  int top;
  int width;
  bool withKind;  // shown or hidden with the identified kind (the poll groups' readings)
};

inline constexpr int kReadingEditWidth = 129;

inline constexpr std::array<FieldEditPlace, kFieldCount> kFieldEdits{{
    {Field::Ua, "EditUa", EditGroup::Measurements, 16, 40, kReadingEditWidth, true},
    {Field::Ub, "EditUb", EditGroup::Measurements, 16, 88, kReadingEditWidth, true},
    {Field::Uc, "EditUc", EditGroup::Measurements, 16, 136, kReadingEditWidth, true},
    {Field::Ia, "EditIa", EditGroup::Measurements, 176, 40, kReadingEditWidth, true},
    {Field::Ib, "EditIb", EditGroup::Measurements, 176, 88, kReadingEditWidth, true},
    {Field::Ic, "EditIc", EditGroup::Measurements, 176, 136, kReadingEditWidth, true},
    {Field::Pa, "EditPa", EditGroup::Measurements, 336, 40, kReadingEditWidth, true},
    {Field::Pb, "EditPb", EditGroup::Measurements, 336, 88, kReadingEditWidth, true},
    {Field::Pc, "EditPc", EditGroup::Measurements, 336, 136, kReadingEditWidth, true},
    {Field::P, "EditP", EditGroup::Measurements, 336, 177, kReadingEditWidth, true},
    {Field::Qa, "EditQa", EditGroup::Measurements, 480, 40, kReadingEditWidth, true},
    {Field::Qb, "EditQb", EditGroup::Measurements, 480, 88, kReadingEditWidth, true},
    {Field::Qc, "EditQc", EditGroup::Measurements, 480, 136, kReadingEditWidth, true},
    {Field::Q, "EditQ", EditGroup::Measurements, 480, 177, kReadingEditWidth, true},
    {Field::Ku, "EditKu", EditGroup::Ratios, 16, 25, kReadingEditWidth, true},
    {Field::Ki, "EditKi", EditGroup::Ratios, 160, 25, kReadingEditWidth, true},
    {Field::Min, "EditMin", EditGroup::Setpoints, 8, 25, kReadingEditWidth, true},
    {Field::Max, "EditMax", EditGroup::Setpoints, 152, 25, kReadingEditWidth, true},
    {Field::UserText, "EditUserText", EditGroup::UserText, 16, 25, 289, false},
    {Field::Status, "EditStatus", EditGroup::Status, 72, 25, 145, false},
}};

// Every row stands at its field's index, and the measurement group is the first
// kMeasurementFieldCount.
constexpr bool FieldEditsInOrder() {
  for (std::size_t i = 0; i < kFieldEdits.size(); ++i) {
    if (static_cast<std::size_t>(kFieldEdits[i].field) != i) return false;
    if ((kFieldEdits[i].group == EditGroup::Measurements) !=
        (i < static_cast<std::size_t>(kMeasurementFieldCount)))
      return false;
  }
  return true;
}
static_assert(FieldEditsInOrder(), "kFieldEdits: a row out of the order of Field");

}  // namespace k5861::ui
