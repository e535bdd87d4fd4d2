// The subcommands of k5861-cli and how each one joins the program.
//
// A subcommand lives in one file of this folder: a class derived from Command and one
// registration at namespace scope, e.g.
//
//   const bool kRegistered = RegisterCommand(
//       {"identify", "Kind, name, version and status register of the instrument", 20,
//        [] { return std::make_unique<IdentifyCommand>(); }});
//
// Nothing else needs to change: the folder's files are all built into the program, and the
// program lists the subcommands in the order of their `order` numbers.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/session.h"

namespace k5861::cli {

class Command {
 public:
  virtual ~Command() = default;
  // Adds the subcommand's own options to `app` (bound to members of the command).
  virtual void AddOptions(CLI::App& app) { (void)app; }
  // Runs the subcommand once the command line has been parsed; returns the exit code. Throws
  // CliError to end with a message.
  virtual int Run(Session& session) = 0;
};

struct SubcommandInfo {
  std::string name;
  std::string summary;  // one line for --help
  int order = 100;      // place in the help's list
  std::function<std::unique_ptr<Command>()> make;
};

// Adds a subcommand to the program; returns true so that it can initialise a namespace-scope
// constant.
bool RegisterCommand(SubcommandInfo info);

// Every registered subcommand, in the order of `order` (then name).
std::vector<SubcommandInfo> RegisteredCommands();

}  // namespace k5861::cli
