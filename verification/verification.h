// A verification on record: each test point (a channel the instrument measures and the reference
// applied to it) read several times through the poll's own exchange, as found; on request the
// failed points calibrated with the kind's calibration commands and read again, as left.
//
// Nothing is invented: a point whose samples did not all come back good has no figures, only
// how many of them answered; an instrument that falls silent ends the run, and the points after
// it stay not measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/exchange.h"
#include "link/kinds.h"
#include "service/calibration.h"
#include "service/operation.h"

namespace k5861::verification {

inline constexpr int kDefaultSamples = 10;
inline constexpr int kMaxSamples = 1000;
inline constexpr double kDefaultTolerancePercent = 0.5;

// A test point: the channel as the main window names its reading ("Ua", "I", "F") and the value
// of the reference applied to it (not zero: the error is in percent of it).
struct Point {
  std::string channel;
  double reference = 0.0;
};

// Reads "CH=VALUE" ("Ua=230"). Nothing when the text is not of that form or the value is zero or
// not finite.
std::optional<Point> ParsePoint(std::string_view text);

// The figures of the samples of one reading: mean, extremes, standard deviation (of the sample,
// n - 1; 0 for one sample) and the mean's error in percent of the reference.
struct Figures {
  double mean = 0.0;
  double min = 0.0;
  double max = 0.0;
  double stdev = 0.0;
  double errorPercent = 0.0;
  bool pass = false;  // |errorPercent| within the tolerance
};

// The figures of `values` (at least one) against `reference` and a tolerance in percent.
Figures Summarise(std::span<const double> values, double reference, double tolerancePercent);

// One reading of a point: how many samples were asked and answered, and the figures when every
// one of them was.
struct Measurement {
  int asked = 0;
  std::vector<double> values;      // the good replies, in order
  std::optional<Figures> figures;  // only when values.size() == asked
  bool Measured() const { return figures.has_value(); }
  bool Passed() const { return figures && figures->pass; }
};

enum class CalibrationOutcome {
  NotAsked,    // the point passed as found, or no calibration was asked for
  Sent,        // the calibration commands of the point went out
  NoCommand,   // the kind has no calibration for this channel (a power)
  OtherPoint,  // the channel was calibrated at another point (its largest reference)
  Declined,    // the operator said no to the warning, or did not apply the reference
  NotReached,  // the run ended before it
};

struct PointResult {
  PointResult() = default;
  explicit PointResult(Point p) : point(std::move(p)) {}

  Point point;
  std::optional<Measurement> asFound;  // none: not measured (the run ended before it)
  CalibrationOutcome calibration = CalibrationOutcome::NotAsked;
  std::vector<std::uint8_t> commands;  // the calibration commands sent for it, in order
  std::optional<Measurement> asLeft;   // after a calibration of the run
  // As left when it was read again, as found otherwise.
  const std::optional<Measurement>& Final() const { return asLeft ? asLeft : asFound; }
  bool Passed() const { return Final() && Final()->Passed(); }
};

// The instrument verified, as it named itself.
struct InstrumentInfo {
  std::uint8_t address = 0;
  int baud = 0;
  std::uint8_t kind = 0;
  std::uint8_t version = 0;
  std::optional<std::string> text;  // the user text (UTF-8) without its padding, when read whole
};

// What the operator adds to the record.
struct OperatorFields {
  std::string name;
  std::string referenceStandard;  // the reference used: its make, number, certificate
  std::string serial;             // the instrument's serial number
};

struct Options {
  int samples = kDefaultSamples;
  double tolerancePercent = kDefaultTolerancePercent;
  bool calibrate = false;  // calibrate the points that fail as found, then read all again
};

struct Record {
  InstrumentInfo instrument;
  OperatorFields fields;
  Options options;
  std::chrono::system_clock::time_point started{};
  std::vector<PointResult> points;
  bool calibrated = false;  // calibration commands went out, so the points were read as left
  bool silent = false;      // the instrument stopped answering: the run ended there
  bool stopped = false;     // the operator ended the run
  // Every point measured and within the tolerance (as left where read again).
  bool Passed() const;
};

// The phase of the run a question of the operator belongs to.
enum class Stage { AsFound, Calibration, AsLeft };

// What the run asks the operator, and how it reports: Progress(done, total) over the samples of
// the stage, StopRequested() between samples.
class OperatorPrompt : public service::OperationControl {
 public:
  // The reference of `point` must now be on the instrument's input: true once it is, false ends
  // the run.
  virtual bool ApplyReference(const Point& point, Stage stage) = 0;
  // The calibration warning; true to go on.
  virtual bool ConfirmCalibration() = 0;
};

// Identifies the instrument at `address` and reads its user text. Nothing when it is silent.
std::optional<InstrumentInfo> DescribeInstrument(Link& link, std::uint8_t address);

// The channels an instrument of `kind` measures, in the poll's order ("Ia", "Ib", ... "Q").
std::vector<std::string_view> ChannelNames(std::uint8_t kind);

// The calibration that tells the instrument that `reference` is applied to `channel`: the
// calibration dialog's rows of the kind and version, values filled in (for an ammeter or
// voltmeter of version 0: the upper mark, then its activation). Empty for a channel the kind
// cannot calibrate.
std::vector<service::CalibrationStep> CalibrationFor(std::uint8_t kind, std::uint8_t version,
                                                     std::string_view channel, double reference);

// One sample of `item`: its request as the poll sends it (d0 the phase for the three-phase kinds,
// left alone for the others), its reply read at once. Nothing when the reply failed.
std::optional<double> ReadSample(Link& link, std::uint8_t address, const PollItem& item);

// Runs the verification of `record.points` (their point set, the rest filled in here) with
// `record.options` on the instrument `record.instrument` through the open `link`.
void Run(Link& link, Record& record, OperatorPrompt& prompt);

// The second half of a run with `options.calibrate`, on a record Run has read as found: the
// points that failed calibrated (after the warning), then every point read again, as left. What
// an earlier calibration left in the record is replaced; the readings as found stay. Nothing is
// sent when the instrument fell silent as found. Sets `options.calibrate`.
void CalibrateAndReadAgain(Link& link, Record& record, OperatorPrompt& prompt);

}  // namespace k5861::verification
