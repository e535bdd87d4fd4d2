// What k5861-cli returns to the shell, and the one error type that carries it out of a command.
#pragma once

#include <stdexcept>
#include <string>

namespace k5861::cli {

// One meaning each, in every subcommand (the README's table and the program's help list them).
enum ExitCode : int {
  kExitDone = 0,
  kExitNoAnswer = 1,     // the instrument (or, for scan, every address) did not answer, or
                         // its reply was bad
  kExitUsage = 2,        // bad usage, or a value or change refused before sending; nothing sent
  kExitMismatch = 3,     // what was read back differs from what was written; verify: a failed point
  kExitPortFailed = 4,   // the port could not be opened, or was lost during the work
  kExitUnknownKind = 5,  // the instrument names a kind this program does not know
  kExitOutputFailed = 6,  // stdout or the output file could not be written (a closed pipe: 0)
};

// The table above as the help and the README show it, one "code  meaning" line each.
inline constexpr const char* kExitCodeTable[][2] = {
    {"0", "done"},
    {"1", "the instrument did not answer, or its reply was bad (scan: nothing answered)"},
    {"2", "bad usage, or a value or change refused before sending (nothing sent)"},
    {"3", "a value read back differs from the one written (verify: a point does not pass)"},
    {"4", "the port could not be opened, or was lost during the work"},
    {"5", "the instrument is of a kind this program does not know"},
    {"6", "stdout or the output file could not be written (a closed pipe ends quietly with 0)"},
};

// Ends the command: `message` goes to stderr (prefixed with the program's name unless it is the
// port's own multi-line open message), `code` to the shell.
class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode Code() const { return code_; }

 private:
  ExitCode code_;
};

// The reader of stdout went away (`... | head -n 2`): the command ends at once, quietly, with 0.
struct OutputClosed {};

}  // namespace k5861::cli
