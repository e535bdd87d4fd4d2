// k5861-cli verify: each test point read against the reference the operator applies, as found;
// with --calibrate the failed points calibrated and every point read again, as left. Exit 0 when
// every point passes, 3 when one does not; the record as JSON, the protocol as HTML, each point
// appended to a CSV log.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/service_steps.h"
#include "link/kinds.h"
#include "readings/csv.h"
#include "verification/protocol.h"
#include "verification/verification.h"

namespace k5861::cli {
namespace {

using verification::Point;
using verification::Stage;

std::string Joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (const std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

// The operator at the terminal: before each point (and its calibration) told what to apply and
// asked for Enter; before the calibration asked to confirm. With --yes nothing is asked: the
// references are taken as applied in turn.
class TerminalPrompt : public verification::OperatorPrompt {
 public:
  TerminalPrompt(Session& session, std::uint8_t kind, bool yes, std::istream& in)
      : session_(session), kind_(kind), yes_(yes), in_(in) {}

  // True means the reference counts as applied; false means the operator or an interrupt ended the
  // wait.
  bool ApplyReference(const Point& point, Stage stage) override {
    // Checked before anything else, because with --yes there is no wait for input in which Ctrl+C
    // could be noticed.
    if (InterruptRequested()) return false;
    // Without a known channel the value is shown without a unit. Run has already refused such
    // points, so this only guards the pointer.
    const PollItem* item = FindChannel(kind_, point.channel);
    const std::string unit = item != nullptr ? std::string(item->unit) : std::string();
    const std::string value = NumberText(point.reference) + (unit.empty() ? "" : " " + unit);
    const std::string stageText = stage == Stage::AsFound       ? Say("as found")
                                  : stage == Stage::Calibration ? Say("calibration")
                                                                : Say("as left");
    // Here the line is only a notice, so quiet mode drops it. The question below is printed even
    // in quiet mode, since the program then waits for an answer.
    if (yes_) {
      if (!session_.Quiet())
        session_.Err() << kProgramName << ": " << stageText << ": " << point.channel << " = "
                       << value << '\n';
      return true;
    }
    session_.Err() << kProgramName << ": " << stageText << ": "
                   << Say("apply %1 to %2, then Enter", {value, point.channel}) << ' ';
    // The prompt ends without a newline, so it is flushed to be visible before the program blocks
    // on input.
    session_.Err().flush();
    std::string line;
    // What is typed does not matter, only that a line arrives. End of input counts as a refusal,
    // so a closed or exhausted stdin cannot pass for an applied reference.
    return static_cast<bool>(std::getline(in_, line)) && !InterruptRequested();
  }

  // The default is no: end of input, an empty line or any answer not listed leaves the instrument
  // uncalibrated.
  bool ConfirmCalibration() override {
    if (yes_) return true;
    session_.Err() << kProgramName << ": "
                   << Say("Attention! The instrument will be recalibrated. Go on? [y/N]") << ' ';
    session_.Err().flush();
    std::string line;
    if (!std::getline(in_, line)) return false;
    // The whole line has to match, case included, so "Yes" or "y " with a trailing space counts as
    // no.
    for (const char* yes : {"y", "Y", "yes", "д", "Д", "да"})
      if (line == yes) return true;
    return false;
  }

  bool StopRequested() override { return InterruptRequested(); }

 private:
  Session& session_;
  std::uint8_t kind_;
  bool yes_;
  std::istream& in_;
};

// The figures of a reading as cells: mean, error in %, pass; empty when it has none.
void AddReadingCells(std::vector<Cell>& cells, const std::optional<verification::Measurement>& m) {
  // Each branch adds exactly three cells, which keeps the later columns in place. A measurement
  // without figures reads "not measured"; no measurement at all reads "not read".
  if (m && m->figures) {
    cells.insert(cells.end(), {Cell{m->figures->mean}, Cell{m->figures->errorPercent},
                               Cell{std::string(m->figures->pass ? "pass" : "fail")}});
  } else {
    cells.insert(cells.end(), {Cell{}, Cell{}, Cell{std::string(m ? "not measured" : "not read")}});
  }
}

// Run checks everything it can before the first measurement, lets verification::Run fill a record
// through the prompt, and then derives the table, the files, the summary and the exit code from
// that record.
class VerifyCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--point", pointTexts_,
                   "A test point: the channel as the main window names it and the reference "
                   "applied to it (Ia=5, Ua=230, U=100, F=50); give one --point per point")
        ->type_name("CH=VALUE")
        ->required()
        ->allow_extra_args(false)
        ->check([](const std::string& text) {
          // CLI11 takes an empty string as valid and any other as the error text. Run relies on
          // this check: it parses the same texts again and dereferences the results without
          // testing them.
          return verification::ParsePoint(text)
                     ? std::string()
                     : Say("'%1' is no test point: give CH=VALUE, a value other than 0", {text});
        });
    app.add_option(
           "--samples", options_.samples,
           "Readings of each point (default " + std::to_string(verification::kDefaultSamples) + ")")
        ->type_name("N")
        ->check(InRange(1, verification::kMaxSamples));
    // For the point Ia=5 a tolerance of 0.5 lets an error of up to 0.025 pass.
    app.add_option("--tolerance", options_.tolerancePercent,
                   "The largest error that passes, in % of the reference (default 0.5)")
        ->type_name("PCT")
        ->check(CLI::Range(0.0, 100.0));
    app.add_flag("--calibrate", options_.calibrate,
                 "Calibrate the channels of the failed points (address 0 only), then read every "
                 "point again");
    app.add_flag("--yes", yes_,
                 "Ask nothing: the references are taken as applied, the calibration as agreed");
    app.add_option("--json", jsonPath_, "Write the record to FILE as JSON")->type_name("FILE");
    app.add_option("--report", reportPath_, "Write the protocol to FILE as an HTML page")
        ->type_name("FILE");
    app.add_option("--log", logPath_, "Append one CSV row a point to FILE")->type_name("FILE");
    app.add_option("--operator", fields_.name, "The operator's name, for the record")
        ->type_name("NAME");
    app.add_option("--reference-standard", fields_.referenceStandard,
                   "The reference standard used (make, number, certificate), for the record")
        ->type_name("TEXT");
    app.add_option("--serial", fields_.serial, "The instrument's serial number, for the record")
        ->type_name("TEXT");
    app.footer(
        "Without --yes the program asks on the terminal before each point. Exit 0 when every "
        "point passes (as left, when calibrated), 3 when one does not.");
  }

  int Run(Session& session) override {
    // Refused before the link is opened, which is what makes "nothing sent" true.
    if (options_.calibrate && session.Address() != 0)
      throw CliError(kExitUsage, Say("calibration talks to address 0 only; nothing sent"));
    std::vector<Point> points;
    for (const std::string& text : pointTexts_) points.push_back(*verification::ParsePoint(text));

    Link& link = session.OpenLink();
    const auto described = verification::DescribeInstrument(link, session.Address());
    if (!described) throw NoAnswer(session);
    // The kind is checked before the channels, so an unknown instrument is reported as such and
    // not as one lacking a channel.
    RequireKnownKind(session, described->kind);
    // All points are checked before the first is measured, so a wrong channel in the last --point
    // does not surface after the operator has worked through the others.
    for (const Point& point : points)
      if (FindChannel(described->kind, point.channel) == nullptr)
        throw RefusedForKind(Say("the %1 measures no channel %2 (its channels: %3)",
                                 {KindWord(described->kind), point.channel,
                                  Joined(verification::ChannelNames(described->kind))}));
    // A reference the wire cannot carry is refused before anything is read.
    if (options_.calibrate)
      for (const Point& point : points) (void)ValueToSend("--point", point.reference);

    // The record takes copies of the fields and options, so the files state the settings the run
    // used. It holds one result per --point, in the order given.
    verification::Record record;
    record.instrument = *described;
    record.fields = fields_;
    record.options = options_;
    record.started = std::chrono::system_clock::now();
    for (const Point& point : points) record.points.emplace_back(point);

    TerminalPrompt prompt(session, described->kind, yes_, std::cin);
    // The outcome is read from the record: each point's asFound, calibration and asLeft, and
    // silent for an instrument that stopped answering. A run cut short therefore still yields a
    // table and files.
    verification::Run(link, record, prompt);

    auto writer = session.Writer();
    // The order has to match the cells built below: two for the point, three as found, one for the
    // calibration and three as left, nine in all.
    writer->Begin({{"channel"},
                   {"reference", 0, ColumnType::Number},
                   {"found_mean", 0, ColumnType::Number},
                   {"found_error_percent", 0, ColumnType::Number},
                   {"found"},
                   {"calibration"},
                   {"left_mean", 0, ColumnType::Number},
                   {"left_error_percent", 0, ColumnType::Number},
                   {"left"}});
    std::vector<std::vector<Cell>> rows;
    for (const verification::PointResult& p : record.points) {
      std::vector<Cell> cells{p.point.channel, p.point.reference};
      AddReadingCells(cells, p.asFound);
      cells.push_back(CalibrationWord(p.calibration));
      // A point without a second reading gets blank cells. AddReadingCells would put "not read"
      // there, which would look like a failure in a run without --calibrate.
      if (p.asLeft) {
        AddReadingCells(cells, p.asLeft);
      } else {
        cells.insert(cells.end(), {Cell{}, Cell{}, Cell{}});
      }
      rows.push_back(std::move(cells));
    }
    writer->Rows(rows);

    // The files follow the table, so a path that cannot be written does not cost the operator the
    // results on the output.
    WriteFiles(record);
    // Quiet mode drops only this summary; the exit code below stays the same.
    if (!session.Quiet()) {
      session.Err() << kProgramName << ": " << verification::VerdictText(record) << '\n';
      for (const verification::PointResult& p : record.points)
        if (!p.asFound)
          session.Err() << kProgramName << ": "
                        << Say("%1 = %2 was not measured",
                               {p.point.channel, NumberText(p.point.reference)})
                        << '\n';
    }
    // The record is out first: it says which points were measured before the line went.
    ThrowIfPortLost(link);
    // A lost port has been ruled out just above, so silence here is put down to the instrument. It
    // is tested before Passed, so an unfinished run ends with its own message.
    if (record.silent) throw NoAnswerHalfway(session);
    return record.Passed() ? kExitDone : kExitMismatch;
  }

 private:
  // These words are data and do not go through Say, unlike the messages.
  static std::string CalibrationWord(verification::CalibrationOutcome outcome) {
    using verification::CalibrationOutcome;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when an outcome is added.
    switch (outcome) {
      case CalibrationOutcome::NotAsked:
        return "";
      case CalibrationOutcome::Sent:
        return "sent";
      case CalibrationOutcome::NoCommand:
        return "no command";
      case CalibrationOutcome::OtherPoint:
        return "other point";
      case CalibrationOutcome::Declined:
        return "declined";
      case CalibrationOutcome::NotReached:
        return "not reached";
    }
    return "";
  }

  // The instrument stopped answering: the record says which points were not measured.
  static CliError NoAnswerHalfway(const Session& session) {
    // Points left unmeasured count as not passed, hence the mismatch exit code although the cause
    // is a missing answer.
    return CliError(kExitMismatch,
                    Say("address %1 stopped answering; the points after it were not measured",
                        {std::to_string(session.Options().address)}));
  }

  // The first failure throws and skips the files after it; those already written stay.
  void WriteFiles(const verification::Record& record) const {
    std::string error;
    // The lambda holds error by reference, so it reports the text left by the call that has just
    // failed.
    const auto fail = [&error](const std::string& path) {
      return CliError(kExitOutputFailed, Say("cannot write %1: %2", {path, error}));
    };
    if (!jsonPath_.empty() &&
        !verification::WriteTextFile(jsonPath_, verification::RecordJson(record), &error))
      throw fail(jsonPath_);
    if (!reportPath_.empty() &&
        !verification::WriteTextFile(reportPath_, verification::ProtocolHtml(record), &error))
      throw fail(reportPath_);
    // The log comes last: when the JSON or HTML file fails, no rows are appended, and a repeated
    // run does not find rows from the failed one.
    if (!logPath_.empty() && !verification::AppendToLog(logPath_, record, &error))
      throw fail(logPath_);
  }

  std::vector<std::string> pointTexts_;
  verification::Options options_;
  verification::OperatorFields fields_;
  bool yes_ = false;
  std::string jsonPath_;
  std::string reportPath_;
  std::string logPath_;
};

const bool kRegistered = RegisterCommand(
    {"verify", "Reads test points against applied references; --calibrate mends what fails", 110,
     [] { return std::make_unique<VerifyCommand>(); }});

}  // namespace
}  // namespace k5861::cli
