// What k5861-cli returns to the shell, and the one error type that carries it out of a command.
#pragma once

#include <stdexcept>
#include <string>

namespace k5861::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitNoAnswer = 1,    // the instrument did not answer
  kExitUsage = 2,       // bad usage, or a value that cannot be sent; nothing was sent
  kExitMismatch = 3,    // what was read back differs from what was written
  kExitPortFailed = 4,  // the port could not be opened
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
