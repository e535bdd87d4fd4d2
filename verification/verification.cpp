#include "verification/verification.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "link/channel_value.h"
#include "link/frame.h"
#include "service/identify.h"
#include "service/user_text.h"

namespace k5861::verification {
namespace {

using service::CalibrationChoice;

// The box of the calibration dialog that selects a phase channel of the wattmeter and varmeter,
// and whether its value is the second edit's (the voltage).
struct PhaseBox {
  std::string_view channel;
  bool CalibrationChoice::*box;
  bool voltage;
};
constexpr PhaseBox kPhaseBoxes[] = {
    {"Ia", &CalibrationChoice::ia, false}, {"Ib", &CalibrationChoice::ib, false},
    {"Ic", &CalibrationChoice::ic, false}, {"Ua", &CalibrationChoice::ua, true},
    {"Ub", &CalibrationChoice::ub, true},  {"Uc", &CalibrationChoice::uc, true},
};

// The dialog's choices that calibrate `channel`, in the order they are sent; empty when none does.
std::vector<CalibrationChoice> ChoicesFor(std::uint8_t kind, std::uint8_t version,
                                          std::string_view channel) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr || FindChannel(kind, channel) == nullptr) return {};
  if (info->threePhase) {
    for (const PhaseBox& phase : kPhaseBoxes) {
      if (phase.channel != channel) continue;
      CalibrationChoice choice;
      choice.*phase.box = true;
      (phase.voltage ? choice.secondChanged : choice.firstChanged) = true;
      return {choice};
    }
    return {};
  }
  if (service::FirstRowExclusive(kind, version)) {
    // "Верх" with the value, then "Ак-я": one box at a time, as the dialog allows.
    CalibrationChoice upper;
    upper.ia = true;
    upper.firstChanged = true;
    CalibrationChoice activate;
    activate.ic = true;
    return {upper, activate};
  }
  CalibrationChoice single;
  single.firstChanged = true;
  return {single};
}

// Reads the samples of one point; the figures when every one came back good. `done` counts the
// samples of the stage so far.
Measurement Measure(Link& link, const Record& record, const PollItem& item, const Point& point,
                    OperatorPrompt& prompt, int& done, int total, bool& stopped) {
  Measurement m;
  m.asked = record.options.samples;
  const std::uint8_t address = record.instrument.address;
  for (int i = 0; i < m.asked; ++i) {
    if (prompt.StopRequested()) {
      stopped = true;
      break;
    }
    if (const auto value = ReadSample(link, address, item)) m.values.push_back(*value);
    prompt.Progress(++done, total);
    if (link.PortLost()) break;
  }
  if (!m.values.empty() && static_cast<int>(m.values.size()) == m.asked)
    m.figures = Summarise(m.values, point.reference, record.options.tolerancePercent);
  return m;
}

// Reads every point of the stage in turn; ends early (the rest left unread) when the operator
// stops or the instrument does not answer a point at all.
void ReadStage(Link& link, Record& record, OperatorPrompt& prompt, Stage stage) {
  const int total = static_cast<int>(record.points.size()) * record.options.samples;
  int done = 0;
  for (PointResult& result : record.points) {
    const PollItem* item = FindChannel(record.instrument.kind, result.point.channel);
    if (item == nullptr) continue;
    if (!prompt.ApplyReference(result.point, stage)) {
      record.stopped = true;
      return;
    }
    bool stopped = false;
    Measurement m = Measure(link, record, *item, result.point, prompt, done, total, stopped);
    const bool heard = !m.values.empty();
    (stage == Stage::AsLeft ? result.asLeft : result.asFound) = std::move(m);
    if (stopped) {
      record.stopped = true;
      return;
    }
    if (!heard || link.PortLost()) {
      record.silent = true;
      return;
    }
  }
}

// Calibrates the channels of the points that failed as found, each at its failed point of the
// largest reference; true when a calibration went out.
bool CalibrateFailed(Link& link, Record& record, OperatorPrompt& prompt) {
  const InstrumentInfo& inst = record.instrument;
  // The point each channel is calibrated at.
  std::map<std::string, PointResult*> chosen;
  for (PointResult& result : record.points) {
    if (!result.asFound || result.asFound->Passed() || !result.asFound->Measured()) continue;
    if (CalibrationFor(inst.kind, inst.version, result.point.channel, result.point.reference)
            .empty()) {
      result.calibration = CalibrationOutcome::NoCommand;
      continue;
    }
    PointResult*& at = chosen[result.point.channel];
    if (at == nullptr || std::abs(result.point.reference) > std::abs(at->point.reference)) {
      if (at != nullptr) at->calibration = CalibrationOutcome::OtherPoint;
      at = &result;
    } else {
      result.calibration = CalibrationOutcome::OtherPoint;
    }
  }
  if (chosen.empty()) return false;

  // In the order of the points.
  std::vector<PointResult*> order;
  for (PointResult& result : record.points)
    if (const auto it = chosen.find(result.point.channel);
        it != chosen.end() && it->second == &result)
      order.push_back(&result);

  if (!prompt.ConfirmCalibration()) {
    for (PointResult* result : order) result->calibration = CalibrationOutcome::Declined;
    return false;
  }
  bool sent = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    PointResult& result = *order[i];
    if (prompt.StopRequested() || !prompt.ApplyReference(result.point, Stage::Calibration)) {
      result.calibration = CalibrationOutcome::Declined;
      for (std::size_t j = i + 1; j < order.size(); ++j)
        order[j]->calibration = CalibrationOutcome::NotReached;
      record.stopped = true;
      break;
    }
    const std::vector<service::CalibrationStep> steps =
        CalibrationFor(inst.kind, inst.version, result.point.channel, result.point.reference);
    if (!service::SendCalibration(link, inst.address, steps)) {
      result.calibration = CalibrationOutcome::NoCommand;  // the value cannot travel
      continue;
    }
    result.calibration = CalibrationOutcome::Sent;
    for (const service::CalibrationStep& step : steps) result.commands.push_back(step.command);
    sent = true;
  }
  return sent;
}

// Takes back what a calibration of the run left in the record: the outcomes, the commands, the
// readings as left and the stop.
void ForgetCalibration(Record& record) {
  for (PointResult& result : record.points) {
    result.asLeft.reset();
    result.commands.clear();
    result.calibration = CalibrationOutcome::NotAsked;
  }
  record.calibrated = record.stopped = false;
}

}  // namespace

std::optional<Point> ParsePoint(std::string_view text) {
  const std::optional<ChannelValue> parsed = ParseChannelValue(text);
  if (!parsed || parsed->value == 0.0) return std::nullopt;
  return Point{parsed->channel, parsed->value};
}

Figures Summarise(std::span<const double> values, double reference, double tolerancePercent) {
  Figures f;
  if (values.empty()) return f;
  const double n = static_cast<double>(values.size());
  f.mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  f.min = *lo;
  f.max = *hi;
  if (values.size() > 1) {
    double squares = 0.0;
    for (const double v : values) squares += (v - f.mean) * (v - f.mean);
    f.stdev = std::sqrt(squares / (n - 1.0));
  }
  f.errorPercent = reference != 0.0 ? (f.mean - reference) / std::abs(reference) * 100.0 : 0.0;
  // An error equal to the tolerance passes, also when the arithmetic leaves it a hair above
  // (231.15 read for 230 is 0.5000000000000x %).
  constexpr double kRounding = 1e-9;
  f.pass = reference != 0.0 && std::abs(f.errorPercent) <= tolerancePercent + kRounding;
  return f;
}

bool Record::Passed() const {
  if (points.empty() || stopped || silent) return false;
  return std::all_of(points.begin(), points.end(), [](const PointResult& p) { return p.Passed(); });
}

std::optional<InstrumentInfo> DescribeInstrument(Link& link, std::uint8_t address) {
  if (!service::Identify(link, address)) return std::nullopt;
  const service::Identity identity = service::IdentityOf(link.ReplyFrame);
  InstrumentInfo info;
  info.address = address;
  info.baud = link.Baud();
  info.kind = identity.kind;
  info.version = identity.version;
  info.text = service::ReadUserText(link, address);
  // The record shows the text as the command line does, without its padding.
  if (info.text) info.text->erase(info.text->find_last_not_of(' ') + 1);
  return info;
}

std::vector<std::string_view> ChannelNames(std::uint8_t kind) {
  std::vector<std::string_view> names;
  for (const PollItem& item : MeasurementItems(kind)) names.push_back(ChannelName(item));
  return names;
}

std::vector<service::CalibrationStep> CalibrationFor(std::uint8_t kind, std::uint8_t version,
                                                     std::string_view channel, double reference) {
  std::vector<service::CalibrationStep> steps;
  for (const CalibrationChoice& choice : ChoicesFor(kind, version, channel)) {
    for (service::CalibrationStep step : service::CalibrationSteps(kind, version, choice)) {
      if (step.input != service::CalibrationInput::None) step.value = reference;
      steps.push_back(step);
    }
  }
  return steps;
}

std::optional<double> ReadSample(Link& link, std::uint8_t address, const PollItem& item) {
  if (item.phase != kNoPhase) link.RequestFrame[kReqD0] = item.phase;
  link.SendRequest(address, item.command);
  if (!link.ReadReply()) return std::nullopt;
  return DecodeValue(link.ReplyFrame);
}

void Run(Link& link, Record& record, OperatorPrompt& prompt) {
  for (PointResult& result : record.points) result.asFound.reset();
  record.silent = false;
  ForgetCalibration(record);

  ReadStage(link, record, prompt, Stage::AsFound);
  if (record.stopped || record.silent || !record.options.calibrate) return;
  CalibrateAndReadAgain(link, record, prompt);
}

void CalibrateAndReadAgain(Link& link, Record& record, OperatorPrompt& prompt) {
  ForgetCalibration(record);
  record.options.calibrate = true;
  if (record.silent) return;  // what was not read as found has nothing to mend
  record.calibrated = CalibrateFailed(link, record, prompt);
  if (record.calibrated && !record.stopped) ReadStage(link, record, prompt, Stage::AsLeft);
}

}  // namespace k5861::verification
