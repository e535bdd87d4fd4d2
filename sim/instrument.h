// One simulated instrument: what it stores and how it answers a request.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "link/kinds.h"

namespace k5861::sim {

// A reading is keyed by quantity letter ('I', 'U', 'F', 'P', 'Q') and phase ('a', 'b', 'c', '_';
// 0 for the single channel of 'I', 'U', 'F').
using ReadingKey = std::pair<char, char>;

struct CalibrationRecord {
  std::uint8_t command = 0;
  std::optional<double> value;  // none for the activation commands 0xA3, 0xA6
};

// A measured channel on the bench: what is applied to its input, and the instrument's own gain
// (1 when it measures true). It reads applied x gain. A calibration at reference v while
// `applied` is on the input sets the gain to v / applied, so that it then reads v; an ammeter or
// voltmeter of version 0 keeps the upper mark's gain pending until the activation command.
struct BenchChannel {
  double applied = 0.0;
  double gain = 1.0;
  std::optional<double> pendingGain;  // set by the upper mark of version 0, taken by activation
};

struct Instrument {
  std::uint8_t address = 0;
  char kind = 'P';  // any letter; 'I', 'U', 'F', 'P', 'Q' are the known kinds
  std::uint8_t version = 1;
  std::uint16_t status = 0;  // status word of the live-reading replies
  int baudIndex = 5;         // the rate it listens at (index into kBaudRates); -1: any rate
  std::map<ReadingKey, double> readings;                 // live readings
  std::array<double, 3> params{};                        // stored parameters, slots 1..3
  std::array<std::uint8_t, kUserTextLength> userText{};  // code page 866
  std::map<ReadingKey, double> cutReadings;              // readings stored by the last cut
  std::uint16_t cutNumber = 0;                           // shown in byte 3 of the cut replies
  std::map<int, std::vector<std::int16_t>>
      adcSamples;  // channel 1..7 -> samples, served cyclically
  std::map<int, std::size_t> adcNext;
  std::vector<CalibrationRecord> calibrations;  // every calibration command received, in order
  bool drift = false;  // live readings wander a little over time (for the demonstration)
  // Channels on the bench: their live reading is applied x gain (no drift), and a calibration
  // moves their gain (BenchChannel). The other readings keep `readings`.
  std::map<ReadingKey, BenchChannel> bench;

  // A plausible instrument of `kind` at `address`: readings for every quantity it has, ratios,
  // setpoints, a user text, a stored cut and ADC samples (a sine per channel).
  static Instrument Make(char kind, std::uint8_t address = 0, std::uint8_t version = 1);

  // The reading of the channel `name` as the main window names it ("Ia", "U", "P"), or nothing
  // when this kind measures no such channel.
  std::optional<ReadingKey> ChannelKey(std::string_view name) const;
  // Puts the channel on the bench (if it is not yet) with `applied` on its input; its gain stays.
  // False for a channel the kind does not measure.
  bool SetApplied(std::string_view channel, double applied);
  // The channel's gain error in percent of the true value (+1.5: reads 1.5 % high); puts it on
  // the bench with nothing applied if it is not yet. False for a channel the kind does not
  // measure.
  bool SetGainError(std::string_view channel, double percent);

  void SetUserText(const std::string& utf8);  // converted to code page 866, padded with spaces
  std::string UserTextUtf8() const;

  // Applies `request` (already known to be addressed to this instrument and well formed) and
  // returns the reply it sends, or nothing for a write or a command it does not answer.
  // `elapsedSeconds` drives the drift of live readings.
  std::optional<ReplyBytes> Handle(const RequestBytes& request, double elapsedSeconds);
};

// Builds a reply: start 0x10, address, command, status, mantissa, exponent, checksum, end 0x16.
ReplyBytes MakeReply(std::uint8_t address, std::uint8_t command, std::uint16_t status,
                     std::uint8_t b5, std::uint8_t b6, std::uint8_t b7);
// A reply carrying a real value (encoded as the codec does).
ReplyBytes MakeValueReply(std::uint8_t address, std::uint8_t command, std::uint16_t status,
                          double value);

}  // namespace k5861::sim
