// What backup, diff, apply and replace share: the lines of a line file on the session's port,
// the port as the plan reopens it, and the words of the reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/session.h"
#include "cli/session_rate.h"
#include "lines/lines_config.h"
#include "plant/compare.h"
#include "plant/plan.h"

namespace k5861::cli {

// The session's port at the rate the plan asks for.
class SessionPort : public plant::LinePort {
 public:
  explicit SessionPort(Session& session) : session_(session) {}
  Link& At(int baud) override { return session_.OpenLink(baud); }

 private:
  Session& session_;
};

// One line of a file with the session that talks on its port.
struct FileLine {
  lines::LineConfig line;
  std::unique_ptr<Session> session;
};

// The lines of the file at `path`, each with a session on its port; --port in place of the
// file's port when the file has one line (a file written on another computer). Throws
// CliError(kExitUsage) with "FILE:LINE: key: reason" for a file that cannot be read or parsed,
// and for a line that names its instruments by "all" (a file says which instruments it means).
std::vector<FileLine> LinesOfFile(const Session& session, const std::string& path);

// Plans the lines of a file (each read first, nothing written), refuses (exit 2) before any
// write when a plan is refused, prints the plan (stdout with `dryRun`, which ends there; else
// stderr), applies the plans line after line and prints the report. The exit code: 0 when the
// line holds the file; 3 when a read-back differs; 1 on Ctrl+C or a silent instrument and 4 on
// a lost port, both after the report of what was applied.
int ApplyFile(Session& session, std::vector<FileLine> fileLines, const plant::PlanOptions& options,
              bool dryRun);

// The cells (machine words, the same in every language) of a comparison's state: "same", "differs",
// "silent".
std::string MatchWord(plant::Match match);
// The words of an outcome: "unchanged", "written", "failed", "not done".
std::string OutcomeWord(plant::Outcome outcome);

}  // namespace k5861::cli
