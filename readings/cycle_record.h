// The numbers of one completed poll cycle, and the collector that gathers them from the poll
// steps' view hooks (PollView::ItemRead, UserTextRead, StatusRead).
//
// A cycle is complete when its user text stage ends, after measurements, ratios and setpoints.
// Every item of the kind must have been read (well or not) since the cycle began, so a cycle
// joined in the middle (the collector started late, a stop and restart) yields no record.
//
// The status word of a record is that of the last good measurement reply of the cycle; it is
// absent when no measurement reply was good. (The window's status field also shows the buffer
// of failed replies; a record only keeps what an instrument really said.)
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/kinds.h"
#include "polling/poll_steps.h"

namespace k5861 {

struct Reading {
  std::string name;       // the item's caption without " = ": "Ia", "P", "Kт", "Imin"
  std::string_view unit;  // "A", "V", "Hz", "Wt", "war"; empty for a ratio
  Field field = Field::Ua;
  std::optional<double> value;  // none: the exchange failed
};

struct CycleRecord {
  std::chrono::system_clock::time_point time;  // when the cycle completed
  std::uint8_t address = 0;
  std::uint8_t kind = 0;                // the kind letter: 'I', 'U', 'F', 'P', 'Q'
  std::vector<Reading> readings;        // the kind's items in poll order
  std::optional<std::string> userText;  // UTF-8; none when a character was not answered
  std::optional<std::uint16_t> status;  // see the top of this file
};

// True when a setpoint or a ratio of `record` has no value (its read failed).
bool SettingMissing(const CycleRecord& record);

// The column name of a poll item: its caption without the " = " ("Kт = " → "Kт").
std::string ColumnName(const PollItem& item);

// The readings of kind `letter` in poll order (measurements, ratios, setpoints), values empty.
// Empty for an unknown kind.
std::vector<Reading> KindReadings(std::uint8_t letter);

// The column names of KindReadings(letter).
std::vector<std::string> ReadingNames(std::uint8_t letter);

// The name used for the user text where failed items are named.
inline constexpr std::string_view kUserTextName = "text";

// The names of what failed in `record`: each reading without a value, in poll order, then
// kUserTextName when the user text is missing.
std::vector<std::string> FailedNames(const CycleRecord& record);

// Gathers the hook calls of the main poll into one CycleRecord a cycle and hands each completed
// one to its sink. Feed it from a PollView's hooks; the address and the kind are set by Start.
class CycleCollector {
 public:
  using Sink = std::function<void(const CycleRecord&)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit CycleCollector(Sink sink = {}, Clock clock = {});

  // Starts afresh for the instrument at `address` of kind `letter`: whatever was gathered is
  // dropped. Call it when the poll starts and whenever the address or the kind changes.
  void Start(std::uint8_t address, std::uint8_t letter);

  // The hooks of PollView.
  void ItemRead(const PollItem& item, std::optional<double> value);
  void UserTextRead(const std::string& text, int failedCharacters);
  void StatusRead(std::uint16_t status);

  // For the monitoring cycle (polling/monitoring_cycle.h): from now on a new cycle clears only
  // the measurements, so that the settings and the user text of a cycle that did not read them
  // are those of their last read. Start keeps the choice.
  void KeepBetweenCycles(bool keep) { keep_ = keep; }
  // Completes a cycle that ended without its user text stage (the monitoring cycle passed over
  // it): a record when every item has been read since the start, the text that of its last read.
  void Complete();

  // The last record handed to the sink; none before the first.
  const std::optional<CycleRecord>& Last() const { return last_; }

 private:
  Sink sink_;
  Clock clock_;
  CycleRecord pending_;
  std::vector<bool> seen_;        // by reading: read since the cycle began
  std::size_t measurements_ = 0;  // the first readings, cleared by every cycle when keep_
  bool keep_ = false;
  bool textSeen_ = false;  // the user text was read since the start
  // Hands the pending record to the sink.
  void Emit();
  std::optional<CycleRecord> last_;
};

// A poll view for a program without a window: shows nothing, addresses `address`, and feeds
// the hooks to `collector`.
class CollectingView : public PollView {
 public:
  CollectingView(CycleCollector& collector, std::uint8_t address)
      : collector_(collector), address_(address) {}
  void ShowField(Field, const std::string&) override {}
  std::uint8_t Address() const override { return address_; }
  std::string DecimalSeparator() const override { return "."; }
  void ItemRead(const PollItem& item, std::optional<double> value) override {
    collector_.ItemRead(item, value);
  }
  void UserTextRead(const std::string& text, int failedCharacters) override {
    collector_.UserTextRead(text, failedCharacters);
  }
  void StatusRead(std::uint16_t status) override { collector_.StatusRead(status); }

 private:
  CycleCollector& collector_;
  std::uint8_t address_;
};

}  // namespace k5861
