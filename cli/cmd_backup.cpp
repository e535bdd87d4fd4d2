// k5861-cli backup: what each instrument of a line holds (identity, user text, stored settings)
// read into a line file that export, modbus, diff and apply take.
#include <chrono>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "cli/plant_steps.h"
#include "cli/service_steps.h"
#include "link/baud.h"
#include "link/kinds.h"
#include "plant/held.h"
#include "plant/line_file.h"
#include "readings/csv.h"
#include "service/survey.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

// The reason an instrument, or a part of it, was not read, for the file's comment.
std::string FailureText(const plant::HeldRead& read) {
  // An early end returns its own reason at once; only a read that is Done goes on to the checks of
  // the kind and of the missing parts.
  switch (read.end) {
    case plant::ReadEnd::Silent:
      return Say("no answer");
    case plant::ReadEnd::PortLost:
      return Say("the port was lost");
    case plant::ReadEnd::Stopped:
      return Say("stopped (Ctrl+C)");
    case plant::ReadEnd::Done:
      break;
  }
  if (!IsKnownKind(read.held.identity.kind))
    return Say("kind %1 is unknown to this program", {KindText(read.held.identity.kind)});
  // An empty text means success, and Run relies on that for its "yes" cell and for the exit code.
  if (read.missing.empty()) return {};
  std::string names;
  for (const std::string& name : read.missing) names += (names.empty() ? "" : ", ") + name;
  return Say("no answer when reading %1", {names});
}

// Prints a row per instrument while reading, but gathers the entries in memory and writes the file
// once at the end.
class BackupCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--out", out_, "The line file to write (TOML), whole or not at all")
        ->type_name("FILE")
        ->required();
    AddLineOptions(app, lineOptions_, "name, port, baud, addresses, [[line.instrument]]");
    app.footer(
        "Reads the identity, the user text and the stored settings of each instrument (no live "
        "readings) and writes them as a line file: [[line.instrument]] tables that export, "
        "modbus, diff and apply read. What could not be read is left out with its reason as a "
        "comment, and the exit code is 1.");
  }

  int Run(Session& session) override {
    const ChosenLines chosen = LinesFromOptions(session, lineOptions_);
    std::vector<plant::BackupLine> backups;
    auto writer = session.Writer();
    writer->Begin({{"port"},
                   {"address", 7, ColumnType::Number},
                   {"kind"},
                   {"firmware", 0, ColumnType::Number},
                   {"read"}});
    bool failed = false;
    bool portLost = false;
    std::string ports;
    for (const lines::LineConfig& line : chosen.lines) {
      ports += (ports.empty() ? "" : ", ") + line.port;
      std::unique_ptr<Session> own = session.OnLine(line.port, line.baud);
      plant::BackupLine backup;
      // The line's settings are copied, but its address list is dropped: the file is to name the
      // instruments met in this run, and these are gathered in backup.entries.
      backup.line = line;
      backup.line.allAddresses = false;
      backup.line.instruments.clear();
      ProgressControl control(*own, "backup");
      Link& link = own->OpenLink(line.baud);
      // The survey for "all" runs inside this call, before the first instrument is read, over the
      // link opened at the line's rate.
      for (const lines::InstrumentConfig& instrument : Addresses(*own, link, line, control)) {
        // Tested before each instrument, so a stop keeps the entries already gathered; the same
        // test after the line is stored ends the outer loop.
        if (InterruptRequested() || portLost) break;
        plant::BackupEntry entry;
        entry.address = instrument.address;
        entry.name = instrument.name;
        // An instrument of a file with a rate of its own is read at that rate.
        const int baud = instrument.baud.value_or(line.baud);
        // The link is requested anew for each instrument with its own rate. On a line at 38400
        // with one instrument set to 9600, that one is read at 9600 and the next without a rate at
        // 38400 again.
        const plant::HeldRead read =
            plant::ReadHeld(own->OpenLink(baud), instrument.address, baud, control);
        control.Clear();
        // Failure and held data are independent: a read that is Done with parts missing keeps
        // both, so the file gets what was read and the reason for the rest. Any other end leaves
        // held empty, and with it the kind and firmware cells.
        entry.failure = FailureText(read);
        if (read.end == plant::ReadEnd::Done) entry.held = read.held;
        portLost = portLost || read.end == plant::ReadEnd::PortLost;
        failed = failed || !entry.failure.empty();
        writer->Row({line.port, std::int64_t{instrument.address},
                     entry.held ? Cell{KindText(read.held.identity.kind)} : Cell{},
                     entry.held ? Cell{std::int64_t{read.held.identity.version}} : Cell{},
                     entry.failure.empty() ? std::string("yes") : entry.failure});
        backup.entries.push_back(std::move(entry));
      }
      // Stored before the test for a stop, so a line that was read only in part still goes into
      // the file.
      backups.push_back(std::move(backup));
      if (InterruptRequested() || portLost) break;
    }
    const std::string heading =
        Say("k5861-cli backup at %1 from %2, k5861 %3",
            {TimeText(std::chrono::system_clock::now()), ports, K5861_VERSION});
    const std::string text = plant::LineFileText(backups, heading, chosen.listen);
    // An empty text means there is nothing worth a file, so the command throws before
    // WriteFileWhole and leaves whatever is at the --out path alone.
    if (text.empty()) {
      if (portLost)
        throw CliError(kExitPortFailed, Say("the port was lost; %1 not written", {out_}));
      throw CliError(kExitNoAnswer, Say("nothing was read; %1 not written", {out_}));
    }
    std::string error;
    if (!plant::WriteFileWhole(out_, text, &error)) throw CliError(kExitOutputFailed, error);
    // The file is already written here; these tests only choose the message and exit code. The
    // specific causes come first, since a stop or a lost port can also have set `failed`.
    if (InterruptRequested())
      throw CliError(kExitNoAnswer, Say("stopped (Ctrl+C); %1 holds what was read", {out_}));
    if (portLost)
      throw CliError(kExitPortFailed, Say("the port was lost; %1 holds what was read", {out_}));
    if (failed)
      throw CliError(kExitNoAnswer,
                     Say("not everything was read; %1 says what is missing", {out_}));
    return kExitDone;
  }

 private:
  // The instruments of `line`: its list, or for "all" what the quick survey finds at its rate.
  std::vector<lines::InstrumentConfig> Addresses(Session& session, Link& link,
                                                 const lines::LineConfig& line,
                                                 ProgressControl& control) {
    // A listed instrument keeps its name and its own rate. One found by the survey has only an
    // address, so Run reads it at the line's rate, the one rate the survey tried.
    if (!line.allAddresses) return line.instruments;
    SessionRate rate(session);
    service::SurveyPlan plan;
    plan.first = line.scanFirst;
    plan.last = line.scanLast;
    plan.bauds = {line.baud};
    plan.all = true;
    const service::SurveyResult found = service::SurveyLine(link, rate, plan, control);
    control.Clear();
    // Throws out of Run if the port went during the survey, so a list cut short by the loss is not
    // taken for the whole line.
    ThrowIfPortLost(link);
    std::vector<lines::InstrumentConfig> instruments;
    for (const service::SurveyHit& hit : found.hits) instruments.push_back({hit.address});
    return instruments;
  }

  std::string out_;
  LineOptions lineOptions_;
};

// Registration happens as the constant is initialized, before main runs; each call of the lambda
// gives a command with fresh options.
const bool kRegistered = RegisterCommand(
    {"backup", "What each instrument holds (identity, text, settings) into a line file", 110,
     [] { return std::make_unique<BackupCommand>(); }});

}  // namespace
}  // namespace k5861::cli
