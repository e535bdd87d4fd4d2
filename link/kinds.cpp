/*
 * Keeps constant tables of what each kind of instrument is polled for, and answers questions about
 * a kind by its letter. The item arrays pair a command and phase with a caption, a unit and the
 * field that takes the reading, and each kind entry refers to its arrays through spans. Lookups by
 * letter go through FindKind, and an unknown letter ends as a null pointer, an empty span, no
 * value or false. Some mistakes in the item arrays are caught at compile time. KindLetter and
 * KindByteText work on the raw byte and don't consult the table.
 */
#include "link/kinds.h"

#include <array>

#include "link/commands.h"
#include "link/frame.h"
#include "link/number_text.h"
#include "link/texts.h"

namespace k5861 {
namespace {

// A single-channel kind puts its one reading in the Ua field, whatever the quantity, so here Ua
// holds a current. The field alone therefore doesn't tell what was measured; MeaningOf takes that
// from the command.
constexpr std::array<PollItem, 1> kCurrentItems{{
    {kCmdReadCurrent, kNoPhase, "I = ", "A", Field::Ua},
}};
constexpr std::array<PollItem, 1> kVoltageItems{{
    {kCmdReadVoltage, kNoPhase, "U = ", "V", Field::Ua},
}};
constexpr std::array<PollItem, 1> kFrequencyItems{{
    {kCmdReadFrequency, kNoPhase, "F = ", "Hz", Field::Ua},
}};
// Wattmeter and varmeter read the same fourteen quantities.
constexpr std::array<PollItem, 14> kThreePhaseItems{{
    {kCmdReadCurrent, kPhaseA, "Ia = ", "A", Field::Ia},
    {kCmdReadCurrent, kPhaseB, "Ib = ", "A", Field::Ib},
    {kCmdReadCurrent, kPhaseC, "Ic = ", "A", Field::Ic},
    {kCmdReadVoltage, kPhaseA, "Ua = ", "V", Field::Ua},
    {kCmdReadVoltage, kPhaseB, "Ub = ", "V", Field::Ub},
    {kCmdReadVoltage, kPhaseC, "Uc = ", "V", Field::Uc},
    {kCmdReadActivePower, kPhaseA, "Pa = ", "Wt", Field::Pa},
    {kCmdReadActivePower, kPhaseB, "Pb = ", "Wt", Field::Pb},
    {kCmdReadActivePower, kPhaseC, "Pc = ", "Wt", Field::Pc},
    {kCmdReadActivePower, kPhaseTotal, "P = ", "Wt", Field::P},
    {kCmdReadReactivePower, kPhaseA, "Qa = ", "war", Field::Qa},
    {kCmdReadReactivePower, kPhaseB, "Qb = ", "war", Field::Qb},
    {kCmdReadReactivePower, kPhaseC, "Qc = ", "war", Field::Qc},
    {kCmdReadReactivePower, kPhaseTotal, "Q = ", "war", Field::Q},
}};

// Ratios carry no unit. 0x91 is the current ratio of the ammeter but the voltage ratio of the
// others; 0x92 is the current ratio of the three-phase kinds only.
constexpr std::array<PollItem, 1> kCurrentRatioItems{{
    {kCmdReadParam1, kNoPhase, "Kт = ", "", Field::Ki},
}};
constexpr std::array<PollItem, 1> kVoltageRatioItems{{
    {kCmdReadParam1, kNoPhase, "Kн = ", "", Field::Ku},
}};
// The read numbers match the writes in the kind table: parameter 1 is Ku and is written as kn,
// parameter 2 is Ki and is written as kt. Change both sides together.
constexpr std::array<PollItem, 2> kThreePhaseRatioItems{{
    {kCmdReadParam1, kNoPhase, "Kн = ", "", Field::Ku},
    {kCmdReadParam2, kNoPhase, "Kт = ", "", Field::Ki},
}};

// Parameter 2 is the lower setpoint and parameter 3 the upper one, as in the single-channel kinds'
// write commands. SettingCommands lists max before min, so the order there is the reverse of this
// one.
constexpr std::array<PollItem, 2> kCurrentSetpointItems{{
    {kCmdReadParam2, kNoPhase, "Imin = ", "A", Field::Min},
    {kCmdReadParam3, kNoPhase, "Imax = ", "A", Field::Max},
}};
constexpr std::array<PollItem, 2> kVoltageSetpointItems{{
    {kCmdReadParam2, kNoPhase, "Umin = ", "V", Field::Min},
    {kCmdReadParam3, kNoPhase, "Umax = ", "V", Field::Max},
}};
constexpr std::array<PollItem, 2> kFrequencySetpointItems{{
    {kCmdReadParam2, kNoPhase, "Fmin = ", "Hz", Field::Min},
    {kCmdReadParam3, kNoPhase, "Fmax = ", "Hz", Field::Max},
}};
// For the wattmeter 0x92 is a ratio; its only setpoint is the upper one.
constexpr std::array<PollItem, 1> kActivePowerSetpointItems{{
    {kCmdReadParam3, kNoPhase, "Pmax = ", "Wt", Field::Max},
}};

// Shared by the ammeter, wattmeter and varmeter entries; a change shows in all three.
constexpr std::string_view kTipCurrent = K5861_TEXT("Core", "Установленное значение тока");

// A table of explicit size with an entry left out still compiles, the missing entry a zero one:
// every entry must name its command.
template <typename Entry, std::size_t N>
constexpr bool EveryEntryHasACommand(const std::array<Entry, N>& table) {
  for (const Entry& entry : table)
    if (entry.command == 0) return false;
  return true;
}
// Tables are listed here by hand, so a new item array is checked only once it is added to this
// condition.
static_assert(EveryEntryHasACommand(kCurrentItems) && EveryEntryHasACommand(kVoltageItems) &&
              EveryEntryHasACommand(kFrequencyItems) && EveryEntryHasACommand(kThreePhaseItems) &&
              EveryEntryHasACommand(kCurrentRatioItems) &&
              EveryEntryHasACommand(kVoltageRatioItems) &&
              EveryEntryHasACommand(kThreePhaseRatioItems) &&
              EveryEntryHasACommand(kCurrentSetpointItems) &&
              EveryEntryHasACommand(kVoltageSetpointItems) &&
              EveryEntryHasACommand(kFrequencySetpointItems) &&
              EveryEntryHasACommand(kActivePowerSetpointItems));
// The three-phase measurements are the measurement fields, each once.
constexpr bool ThreePhaseCoversEveryMeasurement() {
  // Relies on the measurement fields being the first values of Field, numbered 0 to 13 without a
  // gap.
  for (int field = 0; field < kMeasurementFieldCount; ++field) {
    int seen = 0;
    // The comparison adds 1 for a match and 0 otherwise, so a duplicated field gives 2 and a
    // forgotten one 0; both fail the test below.
    for (const PollItem& item : kThreePhaseItems) seen += static_cast<int>(item.field) == field;
    if (seen != 1) return false;
  }
  // The loop can't see an item whose field lies outside the measurements. A fifteenth item for Ku,
  // say, would pass it and is caught only by the size.
  return kThreePhaseItems.size() == kMeasurementFieldCount;
}
static_assert(ThreePhaseCoversEveryMeasurement());

// clang-format off
const std::array<KindInfo, 5> kKinds{{
    {'I', K5861_TEXT("Core", "Амперметр"), "MN5861/TN5861", "ammeter", false, K5861_TEXT("Core", "Амперметр MN5861/TN5861, версия "), K5861_TEXT("Core", "Амперметр TN5861, срезы"),
     " TN5861", kTipCurrent,
     kCurrentItems, kCurrentRatioItems, kCurrentSetpointItems,
     {kCmdWriteParam3, kCmdWriteParam2, kCmdWriteParam1, kNoCommand}, true, true, false},
    {'U', K5861_TEXT("Core", "Вольтметр"), "MV5861/TV5861", "voltmeter", false, K5861_TEXT("Core", "Вольтметр MV5861/TV5861, версия "), K5861_TEXT("Core", "Вольтметр TV5861, срезы"),
     " TV5861", K5861_TEXT("Core", "Установленное значение напряжения"),
     kVoltageItems, kVoltageRatioItems, kVoltageSetpointItems,
     {kCmdWriteParam3, kCmdWriteParam2, kNoCommand, kCmdWriteParam1}, true, true, false},
    {'F', K5861_TEXT("Core", "Частотомер"), "MH5861/TH5861", "frequency meter", false, K5861_TEXT("Core", "Частотомер MH5861/TH5861, версия "), K5861_TEXT("Core", "Частотомер TH5861, срезы"),
     " TH5861", K5861_TEXT("Core", "Установленное значение частоты"),
     kFrequencyItems, {}, kFrequencySetpointItems,
     {kCmdWriteParam3, kCmdWriteParam2, kNoCommand, kNoCommand}, true, false, false},
    {'P', K5861_TEXT("Core", "Ваттметр"), "TW5861", "wattmeter", true, K5861_TEXT("Core", "Ваттметр TW5861, версия "), K5861_TEXT("Core", "Ваттметр TW5861, срезы"),
     K5861_TEXT("Core", " Ваттметр TW5861"), kTipCurrent,
     kThreePhaseItems, kThreePhaseRatioItems, kActivePowerSetpointItems,
     {kCmdWriteParam3, kNoCommand, kCmdWriteParam2, kCmdWriteParam1}, false, true, true},
    {'Q', K5861_TEXT("Core", "Варметр"), "TW5861", "varmeter", true, K5861_TEXT("Core", "Варметр TW5861, версия "), K5861_TEXT("Core", "Варметр TW5861, срезы"),
     K5861_TEXT("Core", " Варметр TN5861"), kTipCurrent,
     kThreePhaseItems, kThreePhaseRatioItems, {},
     {kNoCommand, kNoCommand, kCmdWriteParam2, kCmdWriteParam1}, false, true, true},
}};
// clang-format on

bool Reads(std::span<const PollItem> items, Field field) {
  // An empty group, such as the frequency meter's ratios, gives false.
  for (const PollItem& item : items)
    if (item.field == field) return true;
  return false;
}

}  // namespace

std::span<const KindInfo> Kinds() { return kKinds; }

// The match is exact, so 'i' doesn't find 'I'. The pointer leads into the static table: it stays
// valid and must not be freed.
const KindInfo* FindKind(std::uint8_t letter) {
  for (const KindInfo& kind : kKinds)
    if (kind.letter == letter) return &kind;
  return nullptr;
}

// An empty span for an unknown letter lets callers loop over the result without a check, as
// FindChannel does.
std::span<const PollItem> MeasurementItems(std::uint8_t letter) {
  const KindInfo* kind = FindKind(letter);
  return kind != nullptr ? kind->measurements : std::span<const PollItem>{};
}

std::span<const PollItem> RatioItems(std::uint8_t letter) {
  const KindInfo* kind = FindKind(letter);
  return kind != nullptr ? kind->ratios : std::span<const PollItem>{};
}

std::span<const PollItem> SetpointItems(std::uint8_t letter) {
  const KindInfo* kind = FindKind(letter);
  return kind != nullptr ? kind->setpoints : std::span<const PollItem>{};
}

// Searches measurements, then ratios, then setpoints. On kind 'P', Ib gives the current command's
// quantity with kPhaseB, Ku gives no quantity, and Max gives 'P'. On kind 'Q', Max gives no value,
// because that kind has no setpoints.
std::optional<ReadingMeaning> MeaningOf(std::uint8_t letter, Field field) {
  const KindInfo* kind = FindKind(letter);
  if (kind == nullptr) return std::nullopt;
  for (const PollItem& item : kind->measurements)
    if (item.field == field) {
      // The quantity comes from the command because Ua means a current on 'I' and a frequency on
      // 'F'. A command that isn't found leaves the quantity 0, though the phase is still reported.
      const CommandInfo* command = FindCommand(item.command);
      return ReadingMeaning{command != nullptr ? command->quantity : '\0', item.phase};
    }
  if (Reads(kind->ratios, field)) return ReadingMeaning{'\0', kNoPhase};
  if (Reads(kind->setpoints, field))
    return ReadingMeaning{static_cast<char>(kind->letter), kNoPhase};
  return std::nullopt;
}

// Returns a view into the item's own prefix, without copying: "Ia = " loses its last three
// characters and becomes "Ia". A prefix without that ending comes back whole.
std::string_view ChannelName(const PollItem& item) {
  std::string_view name = item.prefix;
  constexpr std::string_view kEquals = " = ";
  if (name.ends_with(kEquals)) name.remove_suffix(kEquals.size());
  return name;
}

// Whole names are compared, so "P" finds the total and not "Pa". The returned pointer outlives the
// temporary span, since the items themselves are static.
const PollItem* FindChannel(std::uint8_t letter, std::string_view name) {
  for (const PollItem& item : MeasurementItems(letter))
    if (ChannelName(item) == name) return &item;
  return nullptr;
}

// Ku on kind 'F' is false because its ratio group is empty.
bool KindReadsField(std::uint8_t letter, Field field) {
  const KindInfo* kind = FindKind(letter);
  return kind != nullptr && (Reads(kind->measurements, field) || Reads(kind->ratios, field) ||
                             Reads(kind->setpoints, field));
}

// Space (0x20) and DEL (0x7F) fall just outside the range. A letter is returned even when no known
// kind uses it, so a result here doesn't mean FindKind will succeed.
std::optional<char> KindLetter(std::uint8_t kind) {
  if (kind >= 0x21 && kind < 0x7F) return static_cast<char>(kind);
  return std::nullopt;
}

std::string KindByteText(std::uint8_t kind) {
  const std::optional<char> letter = KindLetter(kind);
  return letter ? std::string(1, *letter) : ByteText(kind);
}

}  // namespace k5861
