// k5861-cli replace: a new instrument takes over the address, rate, settings and text of an entry
// of a line file (the one it replaces is gone).
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/plant_steps.h"
#include "cli/service_steps.h"
#include "link/baud.h"
#include "service/survey.h"

namespace k5861::cli {
namespace {

// Puts a new instrument in the place of one entry of a line file. Run finds the entry, makes sure
// that its address and rate are silent, and has FindNew say where the new instrument answers now,
// either from the options or by a survey. It then builds a one-entry line that leads from there to
// the entry's place and hands it to ApplyFile, which does the writing. The checks come before that
// call, so each refusal in Run and FindNew leaves the instruments unwritten.
class ReplaceCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("file", file_, "The line file that holds the entry")
        ->type_name("FILE")
        ->required();
    app.add_option("--address", address_, "The entry the new instrument takes over")
        ->type_name("A")
        ->check(InRange(0, 255))
        ->required();
    from_ = app.add_option("--from", fromAddress_, "Where the new instrument answers now")
                ->type_name("ADDR")
                ->check(InRange(0, 255));
    fromBaud_ = app.add_option("--from-baud", fromRate_, "The rate it answers at now")
                    ->type_name("B")
                    ->check(OneOf(kBaudRates));
    app.footer(
        "Without --from the new instrument is looked for by the quick survey at every rate (at "
        "--from-baud only, when given): the one instrument that answers where the file has none. "
        "Refused when more than one such answers, when the entry's place still answers, or when "
        "the new instrument is of another kind. Then apply's writes for that entry: settings, "
        "text, rate, address, each read back.");
  }

  int Run(Session& session) override {
    std::vector<FileLine> fileLines = LinesOfFile(session, file_);
    // The entry, and the line it is on.
    FileLine* home = nullptr;
    lines::InstrumentConfig entry;
    for (FileLine& fileLine : fileLines)
      for (const lines::InstrumentConfig& instrument : fileLine.line.instruments)
        if (instrument.address == address_) {
          // The search goes on after the first match to catch a second one, on this or another
          // line, as the address alone would not say which entry is meant.
          if (home != nullptr)
            throw CliError(kExitUsage, Say("%1 has address %2 on more than one line",
                                           {file_, std::to_string(address_)}));
          // Points into fileLines, so that vector must not be resized while home, own or line are
          // in use.
          home = &fileLine;
          entry = instrument;
        }
    if (home == nullptr)
      throw CliError(kExitUsage,
                     Say("%1 has no instrument of address %2", {file_, std::to_string(address_)}));
    if (!entry.kind)
      throw CliError(kExitUsage, Say("%1 does not say the kind of address %2; nothing written",
                                     {file_, std::to_string(address_)}));
    Session& own = *home->session;
    const lines::LineConfig& line = home->line;
    // The rate the instrument must end up at: the entry's own, else that of its line.
    const int targetBaud = entry.baud.value_or(line.baud);
    Link& link = own.OpenLink(targetBaud);
    // Two instruments at one address and rate would both answer, so the place has to be free
    // before another one is moved there.
    if (const auto there = service::SurveyAddress(link, entry.address))
      throw CliError(
          kExitUsage,
          Say("address %1 at %2 baud answers (kind %3): take the instrument to be "
              "replaced off the line first; nothing written",
              {std::to_string(entry.address), std::to_string(targetBaud), KindText(there->kind)}));
    // A lost port gives no answer either, and must not pass for a free place.
    ThrowIfPortLost(link);

    const auto [fromAddress, fromBaud] = FindNew(own, fileLines, line.baud);
    // The entry as a one-instrument line at the rate the new instrument answers at; its
    // firmware is the new instrument's own.
    lines::LineConfig move = line;
    // The line now has the rate the new instrument answers at, so the entry must name its target
    // rate itself. With a target of 9600 and an instrument found at 19200, move.baud is 19200 and
    // entry.baud 9600; left empty, the entry would fall back to 19200.
    move.baud = fromBaud;
    entry.baud = targetBaud;
    entry.from = fromAddress;
    entry.firmware.reset();
    move.instruments = {entry};
    std::vector<FileLine> one;
    // Same port as the entry's line, but a session at the rate where the new instrument is found.
    one.push_back({move, own.OnLine(own.Options().port, fromBaud)});
    plant::PlanOptions options;
    options.force = session.Options().force;
    return ApplyFile(session, std::move(one), options, false);
  }

 private:
  // Where the new instrument answers: --from (at --from-baud, else the line's rate), or the one
  // instrument the quick survey finds where the file has none.
  std::pair<std::uint8_t, int> FindNew(Session& session, const std::vector<FileLine>& fileLines,
                                       int lineBaud) {
    // 0 stands for "not given" and is told apart by the option's count, as fromRate_ is 0 by
    // default too.
    const int givenBaud = fromBaud_->count() > 0 ? fromRate_ : 0;
    // A given --from skips the survey. Without --from-baud the line's rate is taken, not a rate
    // the entry names for itself.
    if (from_->count() > 0)
      return {static_cast<std::uint8_t>(fromAddress_), givenBaud > 0 ? givenBaud : lineBaud};
    service::SurveyPlan plan;
    plan.all = true;
    if (givenBaud > 0)
      plan.bauds = {givenBaud};
    else
      plan.bauds.assign(kBaudRates.begin(), kBaudRates.end());
    SessionRate rate(session);
    ProgressControl control(session, "survey");
    // bauds holds at least the given rate or the list of known ones, so front() has an element.
    // The survey changes rates through the SessionRate object.
    Link& link = session.OpenLink(plan.bauds.front());
    const service::SurveyResult result = service::SurveyLine(link, rate, plan, control);
    control.Clear();
    ThrowIfPortLost(link);
    // A survey cut short may have missed an instrument, so its hits are not used to choose one.
    if (result.stopped) throw CliError(kExitNoAnswer, Say("stopped (Ctrl+C); nothing written"));
    std::vector<service::SurveyHit> unknown;
    for (const service::SurveyHit& hit : result.hits) {
      bool known = false;
      // A place is address and rate together, over all lines of the file. If the file has address
      // 5 at 9600, a hit at address 5 and 19200 is still unknown and counts as the new instrument.
      for (const FileLine& fileLine : fileLines)
        for (const lines::InstrumentConfig& instrument : fileLine.line.instruments)
          known = known || (instrument.address == hit.address &&
                            instrument.baud.value_or(fileLine.line.baud) == hit.baud);
      if (!known) unknown.push_back(hit);
    }
    if (unknown.empty())
      throw CliError(kExitNoAnswer,
                     Say("no instrument answers outside the file's places; nothing written"));
    // With several candidates the choice is left to the user; the message lists every place so
    // that one can be given with --from.
    if (unknown.size() > 1) {
      std::string places;
      for (const service::SurveyHit& hit : unknown)
        places +=
            (places.empty() ? "" : ", ") +
            Say("address %1 at %2 baud", {std::to_string(hit.address), std::to_string(hit.baud)});
      throw CliError(kExitUsage, Say("more than one new instrument answers (%1): give --from; "
                                     "nothing written",
                                     {places}));
    }
    return {unknown.front().address, unknown.front().baud};
  }

  // The int members hold values the parser has limited to 0..255 or to a known rate, which is why
  // FindNew can narrow the address to eight bits.
  std::string file_;
  int address_ = 0;
  CLI::Option* from_ = nullptr;
  CLI::Option* fromBaud_ = nullptr;
  int fromAddress_ = 0;
  int fromRate_ = 0;
};

const bool kRegistered = RegisterCommand(
    {"replace",
     "A new instrument takes over an entry of a line file (address, rate, settings, text)", 113,
     [] { return std::make_unique<ReplaceCommand>(); }});

}  // namespace
}  // namespace k5861::cli
