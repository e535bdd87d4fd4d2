// k5861-cli apply: the writes that make a line hold what a line file says, planned and checked
// before any is sent, each read back; the report per instrument and field.
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/plant_steps.h"
#include "cli/service_steps.h"
#include "lines/lines_config.h"
#include "plant/plan.h"

namespace k5861::cli {
namespace {

// Holds the parsed options and turns them into PlanOptions; the reading, planning and writing are
// in ApplyFile, which stands outside the unnamed namespace and so can be called from other files
// too.
class ApplyCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("file", file_, "The line file (as backup writes it, or a plan of changes)")
        ->type_name("FILE")
        ->required();
    app.add_flag("--dry-run", dryRun_, "Read the line and print the plan; write nothing");
    app.add_option("--only", only_, "Only the instruments of these addresses of the file")
        ->type_name("LIST");
    app.footer(
        "Only what differs is written; a field the file leaves out stays as the instrument holds "
        "it. The plan is printed first (stderr; stdout with --dry-run). Refused before any write "
        "(exit 2): a kind or model other than the file's, another firmware, values write "
        "refuses (judged on what each instrument will hold), moves onto a place where another "
        "instrument answers (--force writes past the values, the firmware and the moves' "
        "checks). Settings and text first, then the rate, then the address (an entry's `from` "
        "names where it answers now), each read back. Ctrl+C, a lost port or a silent "
        "instrument stop it after the exchange in progress; apply again finishes the rest.");
  }

  int Run(Session& session) override {
    plant::PlanOptions options;
    options.force = session.Options().force;
    // Without --only, options.only keeps its default.
    if (!only_.empty()) {
      std::string error;
      const auto selection = lines::ParseAddressList(only_, &error);
      // A list that parses but means "all" is refused as well. The parser may have left no error
      // text then, so a general sentence takes its place.
      if (!selection || selection->all)
        throw CliError(
            kExitUsage,
            "--only: " + (error.empty() ? Say("a list of addresses is expected") : error));
      options.only = selection->addresses;
    }
    return ApplyFile(session, LinesOfFile(session, file_), options, dryRun_);
  }

 private:
  std::string file_;
  bool dryRun_ = false;
  std::string only_;
};

const bool kRegistered =
    RegisterCommand({"apply", "Makes the line hold what a line file says (plan, write, read back)",
                     112, [] { return std::make_unique<ApplyCommand>(); }});

}  // namespace

// Works in two passes over the lines: the first reads and plans every one, the second writes. A
// refusal on the last line therefore throws before the first line has been written to. The plan at
// index i belongs to fileLines[i], and the writes go through that entry's own session.
int ApplyFile(Session& session, std::vector<FileLine> fileLines, const plant::PlanOptions& options,
              bool dryRun) {
  std::vector<plant::Plan> plans;
  for (FileLine& fileLine : fileLines) {
    Session& own = *fileLine.session;
    ProgressControl control(own, "read", !own.Quiet());
    SessionPort port(own);
    plant::Plan plan = plant::MakePlan(fileLine.line, port, options, control);
    control.Clear();
    // A stop or a lost port is judged before the refusals, because a plan cut short does not cover
    // the whole line.
    if (plan.stopped) throw CliError(kExitNoAnswer, Say("stopped (Ctrl+C); nothing written"));
    if (plan.portLost) {
      // With a link open, ThrowIfPortLost gets the first chance to report the loss; the general
      // message below serves when there is no link or that call returns.
      if (Link* link = own.CurrentLink()) ThrowIfPortLost(*link);
      throw CliError(kExitPortFailed, Say("the port was lost; nothing written"));
    }
    // All refusals of a line are shown in one error, each indented on a line of its own, so the
    // file can be corrected in one go.
    if (!plan.refusals.empty()) {
      std::string reasons;
      for (const std::string& reason : plan.refusals) reasons += "\n  " + reason;
      throw CliError(kExitUsage, Say("the file cannot be applied; nothing written:%1", {reasons}));
    }
    // Reached only by a plan that passed the checks above; since each failure throws, no index is
    // skipped and plans stays in step with fileLines.
    plans.push_back(std::move(plan));
  }
  const std::vector<Column> columns{{"address", 7, ColumnType::Number},
                                    {"field", 8},
                                    {"was", 0, ColumnType::OptionalText},
                                    {"file", 0, ColumnType::OptionalText},
                                    {"result", 9},
                                    {"reason", 0, ColumnType::OptionalText}};
  // Serves both tables. A planned row says "unchanged" or "write", whatever other outcome it
  // carries; a report row gets the word of its actual outcome. An empty reason becomes an empty
  // cell, not an empty text.
  const auto cells = [](const plant::ReportRow& row, bool planned) {
    const std::string result =
        planned ? (row.outcome == plant::Outcome::Unchanged ? "unchanged" : "write")
                : OutcomeWord(row.outcome);
    return std::vector<Cell>{std::int64_t{row.address},
                             row.field,
                             row.was,
                             row.wanted,
                             result,
                             row.reason.empty() ? Cell{} : Cell{row.reason}};
  };
  // The plan: the data with --dry-run, else shown on stderr before the writes.
  std::vector<std::vector<Cell>> planRows;
  for (const plant::Plan& plan : plans)
    for (const plant::ReportRow& row : plant::PlanRows(plan)) planRows.push_back(cells(row, true));
  // Returns ahead of the write pass, and with kExitDone whether or not the plan holds any writes.
  if (dryRun) {
    auto writer = session.Writer();
    writer->Begin(columns);
    writer->Rows(planRows);
    return kExitDone;
  }
  if (!session.Quiet()) {
    // Built in memory as a table, whatever --format says, then sent to stderr in one piece and
    // flushed, so the plan is visible before the first write starts.
    std::ostringstream shown;
    auto writer = MakeRowWriter(Format::Table, shown);
    writer->Begin(columns);
    writer->Rows(planRows);
    session.Err() << Say("plan:") << "\n" << shown.str();
    session.Err().flush();
  }
  std::vector<std::vector<Cell>> rows;
  // Carried from line to line: once one line stops, ApplyPlan is not called for those after it.
  // With three lines and a stop in the second, the first two report what ApplyPlan returned and
  // the third lists its planned rows.
  plant::StopReason stop = plant::StopReason::None;
  bool allHeld = true;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    Session& own = *fileLines[i].session;
    SessionPort port(own);
    ProgressControl control(own, "apply", false);
    plant::ApplyReport report;
    if (stop == plant::StopReason::None) {
      report = plant::ApplyPlan(plans[i], port, control);
      stop = report.stop;
      allHeld = allHeld && report.allHeld;
    } else {
      report.rows = plant::PlanRows(plans[i]);
    }
    // Rows of skipped lines pass through here too, so the report covers every line of the file,
    // not just those reached.
    for (const plant::ReportRow& row : report.rows) rows.push_back(cells(row, false));
  }
  // The report is written before any of the throws below, so a run that stopped or read back a
  // difference still shows what was done.
  auto writer = session.Writer();
  writer->Begin(columns);
  writer->Rows(rows);
  const std::string rest = Say("apply the file again to finish the rest");
  // A stop takes precedence over a difference in the read back: allHeld is looked at only when
  // every line ran to its end.
  switch (stop) {
    case plant::StopReason::Interrupted:
      throw CliError(kExitNoAnswer, Say("stopped (Ctrl+C); %1", {rest}));
    case plant::StopReason::PortLost:
      throw CliError(kExitPortFailed, Say("the port was lost; %1", {rest}));
    case plant::StopReason::Silent:
      throw CliError(kExitNoAnswer, Say("an instrument stopped answering; %1", {rest}));
    case plant::StopReason::None:
      break;
  }
  if (!allHeld) throw CliError(kExitMismatch, Say("read back differs (see the report)"));
  return kExitDone;
}

}  // namespace k5861::cli
