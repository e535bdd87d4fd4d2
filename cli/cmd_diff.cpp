// k5861-cli diff: a line file against what the line holds now, per instrument and field.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/plant_steps.h"
#include "cli/service_steps.h"
#include "plant/compare.h"
#include "plant/held.h"

namespace k5861::cli {
namespace {

// Reads back every instrument a line file names and lists each compared field with its file value,
// line value and match state. Run walks lines and their instruments in file order, gathers all
// rows and writes them in one go at the end, while a single flag collects whether anything
// differed and so decides the exit code.
class DiffCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("file", file_, "The line file (as backup writes it)")
        ->type_name("FILE")
        ->required();
    app.footer(
        "Reads each instrument of the file where the file puts it (its address at its rate) and "
        "compares every field the file names. Exit 0 when the line holds what the file says, 3 "
        "when it does not (a silent instrument included).");
  }

  int Run(Session& session) override {
    std::vector<FileLine> fileLines = LinesOfFile(session, file_);
    auto writer = session.Writer();
    writer->Begin({{"address", 7, ColumnType::Number},
                   {"field", 8},
                   {"file", 0, ColumnType::OptionalText},
                   {"line", 0, ColumnType::OptionalText},
                   {"state", 7}});
    bool differs = false;
    std::vector<std::vector<Cell>> rows;  // one table: the columns sized over every instrument
    for (FileLine& fileLine : fileLines) {
      // Each line of the file carries its own session, so the link and the progress display are
      // taken from there and not from the command's session.
      Session& own = *fileLine.session;
      ProgressControl control(own, "diff");
      for (const lines::InstrumentConfig& entry : fileLine.line.instruments) {
        // Looked at between instruments. The throw skips writer->Rows below, so the rows gathered
        // so far are not printed.
        if (InterruptRequested()) throw CliError(kExitNoAnswer, Say("stopped (Ctrl+C)"));
        // An instrument's own rate wins over the line's: with the line at 9600 and the entry at
        // 4800, the link is opened at 4800.
        const int baud = entry.baud.value_or(fileLine.line.baud);
        Link& link = own.OpenLink(baud);
        const plant::HeldRead read = plant::ReadHeld(link, entry.address, baud, control);
        control.Clear();
        // Without this a lost port would go on to the comparison as if the instrument had been
        // read.
        ThrowIfPortLost(link);
        for (const plant::FieldRow& row : plant::CompareEntry(entry, read)) {
          // Stays true once set. An unread field counts as a difference too, since it is not Same.
          differs = differs || row.match != plant::Match::Same;
          rows.push_back({std::int64_t{row.address}, row.field, row.inFile,
                          row.match == plant::Match::Unread ? Cell{} : Cell{row.onLine},
                          MatchWord(row.match)});
        }
      }
    }
    writer->Rows(rows);
    return differs ? kExitMismatch : kExitDone;
  }

 private:
  std::string file_;
};

const bool kRegistered =
    RegisterCommand({"diff", "A line file against what the line holds now, field by field", 111,
                     [] { return std::make_unique<DiffCommand>(); }});

}  // namespace
}  // namespace k5861::cli
