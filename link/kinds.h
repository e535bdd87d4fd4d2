// The five kinds of instrument on the line, in one table: the letter an instrument names itself
// with, its name and captions, whether it measures three phases, what each poll group reads,
// where the settings go and how the ADC capture samples it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace k5861 {

// Characters of the user text on the wire (positions 0..31).
inline constexpr int kUserTextLength = 32;

// The readings of an instrument, as the main window shows them (the cuts dialog shows the
// first 14).
enum class Field : std::uint8_t {
  Ua,
  Ub,
  Uc,
  Ia,
  Ib,
  Ic,
  Pa,
  Pb,
  Pc,
  P,
  Qa,
  Qb,
  Qc,
  Q,
  Ku,
  Ki,
  Min,
  Max,
  UserText,
  Status,
};
inline constexpr int kFieldCount = 20;
inline constexpr int kMeasurementFieldCount = 14;  // Ua .. Q
static_assert(static_cast<int>(Field::Status) + 1 == kFieldCount, "a field without a count");
static_assert(static_cast<int>(Field::Q) + 1 == kMeasurementFieldCount);

// d0 of a poll item that leaves d0 alone: it goes out as the previous request left it.
inline constexpr std::uint8_t kNoPhase = 0;

// One reading of a poll group.
struct PollItem {
  std::uint8_t command;
  std::uint8_t phase;  // d0 written before the send; kNoPhase: d0 is not written
  std::string_view prefix;
  std::string_view unit;
  Field field;
};

// The command of a setting a kind does not keep: no request carries it.
inline constexpr std::uint8_t kNoCommand = 0;

// The commands of the settings a kind keeps; kNoCommand for a field it does not have.
struct SettingCommands {
  std::uint8_t max, min, kt, kn;
};

// The texts are marked for translation: show them through SayText.
struct KindInfo {
  std::uint8_t letter;                  // reply byte 6 of the identification
  std::string_view name;                // "Амперметр"
  std::string_view model;               // "MN5861/TN5861": the model names, never translated
  std::string_view word;                // "ammeter": the command line's English word for it
  bool threePhase;                      // phases a, b, c and the total in d0
  std::string_view statusText;          // the main window's status line; the version follows
  std::string_view cutsCaption;         // the cuts dialog's group box
  std::string_view calibrationSuffix;   // added to the calibration dialog's title
  std::string_view calibrationEditTip;  // what the first calibration edit takes
  std::span<const PollItem> measurements;
  std::span<const PollItem> ratios;
  std::span<const PollItem> setpoints;
  SettingCommands settings;
  bool baudNeedsVersion;  // version 0 keeps its rate: the settings dialog offers none
  bool adcCapture;        // Alt+F opens the ADC capture
  bool adcChannelChoice;  // the capture chooses among the seven inputs; otherwise input 1
};

// The kind byte of an identification as a letter, where it is a printable one ('!' .. '~');
// none for any other byte.
std::optional<char> KindLetter(std::uint8_t kind);
// The kind byte as text: its letter ("P"), or its code ("0x07") when it has no printable one.
std::string KindByteText(std::uint8_t kind);

// The five known kinds: 'I', 'U', 'F', 'P', 'Q'.
std::span<const KindInfo> Kinds();
// The entry of `letter`, or nullptr for a letter no known kind uses.
const KindInfo* FindKind(std::uint8_t letter);

inline bool IsKnownKind(std::uint8_t letter) { return FindKind(letter) != nullptr; }
// True for the wattmeter and the varmeter.
inline bool IsThreePhase(std::uint8_t letter) {
  const KindInfo* kind = FindKind(letter);
  return kind != nullptr && kind->threePhase;
}

// The items a kind reads in each group; empty for an unknown kind or a group it does not read.
std::span<const PollItem> MeasurementItems(std::uint8_t letter);
std::span<const PollItem> RatioItems(std::uint8_t letter);
std::span<const PollItem> SetpointItems(std::uint8_t letter);

// What a reading of `field` is on a kind: its quantity letter ('I', 'U', 'F', 'P', 'Q'; a
// setpoint's is the kind's own letter, a ratio has none: 0) and the phase d0 of its item
// (kNoPhase for a single channel, a ratio or a setpoint).
struct ReadingMeaning {
  char quantity;
  std::uint8_t phase;
};
// None for a field the kind does not read, or an unknown kind.
std::optional<ReadingMeaning> MeaningOf(std::uint8_t letter, Field field);

// The name of a measured channel: the reading's prefix without " = " ("Ia", "U", "P").
std::string_view ChannelName(const PollItem& item);
// The measurement item of the channel `name` ("Ua", "F"; exact case) of the kind, or nullptr
// when the kind measures no such channel.
const PollItem* FindChannel(std::uint8_t letter, std::string_view name);

// True when `field` is read by one of the kind's poll groups (the user text and the status are
// read from every kind and are not asked for here).
bool KindReadsField(std::uint8_t letter, Field field);

}  // namespace k5861
