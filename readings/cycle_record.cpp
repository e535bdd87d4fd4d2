/*
 * Gathers the separate reads of a poll cycle into one record. Start lays out an empty reading per
 * item of the kind, ItemRead fills them and marks each in seen_, and UserTextRead or Complete
 * emits the record once every mark is set. The first measurement opens a cycle, so it has to come
 * before the cycle's other items.
 */
#include "readings/cycle_record.h"

#include <algorithm>
#include <utility>

namespace k5861 {

std::string ColumnName(const PollItem& item) {
  std::string_view name = item.prefix;
  constexpr std::string_view kEquals = " = ";
  if (name.ends_with(kEquals)) name.remove_suffix(kEquals.size());
  return std::string(name);
}

std::vector<Reading> KindReadings(std::uint8_t letter) {
  std::vector<Reading> readings;
  // Measurements stay in front: SettingMissing and CycleCollector take the first
  // MeasurementItems(letter).size() readings for them.
  for (auto group : {MeasurementItems(letter), RatioItems(letter), SetpointItems(letter)})
    for (const PollItem& item : group)
      readings.push_back({ColumnName(item), item.unit, item.field, {}});
  return readings;
}

std::vector<std::string> ReadingNames(std::uint8_t letter) {
  std::vector<std::string> names;
  for (Reading& reading : KindReadings(letter)) names.push_back(std::move(reading.name));
  return names;
}

bool SettingMissing(const CycleRecord& record) {
  const std::size_t measurements = MeasurementItems(record.kind).size();
  for (std::size_t i = measurements; i < record.readings.size(); ++i)
    if (!record.readings[i].value) return true;
  return false;
}

std::vector<std::string> FailedNames(const CycleRecord& record) {
  std::vector<std::string> names;
  for (const Reading& reading : record.readings)
    if (!reading.value) names.push_back(reading.name);
  if (!record.userText) names.emplace_back(kUserTextName);
  return names;
}

CycleCollector::CycleCollector(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {
  // Emit calls the clock unchecked, so an empty one is replaced here; an empty sink is tested
  // there.
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void CycleCollector::Start(std::uint8_t address, std::uint8_t letter) {
  pending_ = CycleRecord{};
  pending_.address = address;
  pending_.kind = letter;
  pending_.readings = KindReadings(letter);
  seen_.assign(pending_.readings.size(), false);
  measurements_ = MeasurementItems(letter).size();
  textSeen_ = false;
}

void CycleCollector::ItemRead(const PollItem& item, std::optional<double> value) {
  auto& readings = pending_.readings;
  const auto it = std::find_if(readings.begin(), readings.end(),
                               [&](const Reading& r) { return r.field == item.field; });
  if (it == readings.end()) return;  // not an item of this kind
  const auto index = static_cast<std::size_t>(it - readings.begin());
  if (index == 0) {
    // The first measurement: a new cycle begins.
    const std::size_t cleared = keep_ ? measurements_ : readings.size();
    // With keep_, 3 measurements and 8 readings, 0 to 2 lose value and mark while 3 to 7 keep
    // both.
    for (std::size_t i = 0; i < cleared && i < readings.size(); ++i) {
      readings[i].value.reset();
      seen_[i] = false;
    }
    pending_.status.reset();
    if (!keep_) pending_.userText.reset();
  }
  it->value = value;
  // Marked even when `value` is none: a failed read still counts towards a whole cycle.
  seen_[index] = true;
}

void CycleCollector::StatusRead(std::uint16_t status) { pending_.status = status; }

void CycleCollector::UserTextRead(const std::string& text, int failedCharacters) {
  // all_of is true for an empty list, so without the first test an unknown kind, or no Start,
  // would give a record.
  const bool whole =
      !seen_.empty() && std::all_of(seen_.begin(), seen_.end(), [](bool s) { return s; });
  // Spent marks keep a second text from emitting the same readings again; with keep_ they stay, as
  // the next cycle may not read the settings.
  if (!keep_) seen_.assign(seen_.size(), false);
  if (!whole) return;
  if (failedCharacters == 0)
    pending_.userText = text;
  else
    pending_.userText.reset();
  textSeen_ = true;
  Emit();
}

void CycleCollector::Complete() {
  const bool whole =
      !seen_.empty() && std::all_of(seen_.begin(), seen_.end(), [](bool s) { return s; });
  if (whole && textSeen_) Emit();
}

void CycleCollector::Emit() {
  pending_.time = clock_();
  // The sink gets this copy, so Last() already returns the record while the sink runs.
  last_ = pending_;
  if (sink_) sink_(*last_);
}

}  // namespace k5861
