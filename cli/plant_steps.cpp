/*
 * Turns a line file into lines paired with sessions, and plant results into fixed report words.
 * LinesOfFile throws at the first problem, so its caller gets either the whole list or nothing.
 */
#include "cli/plant_steps.h"

#include "cli/exit_codes.h"
#include "cli/language.h"

namespace k5861::cli {

std::vector<FileLine> LinesOfFile(const Session& session, const std::string& path) {
  std::string error;
  auto config = lines::LoadLinesConfig(path, &error);
  if (!config) throw CliError(kExitUsage, error);
  const bool portGiven = !session.Options().port.empty();
  if (portGiven && config->lines.size() > 1)
    throw CliError(kExitUsage, Say("%1 names %2 lines, each with its port: leave out --port",
                                   {path, std::to_string(config->lines.size())}));
  std::vector<FileLine> chosen;
  for (lines::LineConfig& line : config->lines) {
    if (line.allAddresses)
      throw CliError(kExitUsage,
                     Say("%1: line %2 says addresses = \"all\": a line file names its instruments",
                         {path, line.DisplayName()}));
    // Taken before `line` is moved: the braces below are evaluated left to right, so OnLine would
    // otherwise be given the port of a moved-from line. With --port only the session gets the
    // other port; FileLine::line keeps the file's.
    const std::string port = portGiven ? session.Options().port : line.port;
    const int baud = line.baud;
    chosen.push_back({std::move(line), session.OnLine(port, baud)});
  }
  return chosen;
}

std::string MatchWord(plant::Match match) {
  switch (match) {
    case plant::Match::Same:
      return "same";
    case plant::Match::Differs:
      return "differs";
    case plant::Match::Unread:
      return "silent";
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // when a new one lacks a word.
  return {};
}

std::string OutcomeWord(plant::Outcome outcome) {
  switch (outcome) {
    case plant::Outcome::Unchanged:
      return "unchanged";
    case plant::Outcome::Written:
      return "written";
    case plant::Outcome::Failed:
      return "failed";
    case plant::Outcome::NotDone:
      return "not done";
  }
  return {};
}

}  // namespace k5861::cli
