#include "cli/app.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "link/baud.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

std::vector<CommandInfo>& Registry() {
  static std::vector<CommandInfo> registry;
  return registry;
}

std::string RatesText() {
  std::string text;
  for (const int rate : kBaudRates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text;
}

}  // namespace

bool RegisterCommand(CommandInfo info) {
  Registry().push_back(std::move(info));
  return true;
}

std::vector<CommandInfo> RegisteredCommands() {
  std::vector<CommandInfo> commands = Registry();
  std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  return commands;
}

int RunCli(const std::vector<std::string>& args, Streams streams, LinkHooks hooks) {
  CLI::App app{"Talks to the digital panel instruments of a serial line without a window: lists "
               "the ports, identifies, searches the line, polls, serves readings for monitoring, "
               "and runs the service operations.\n\n"
               "Exit codes: 0 done; 1 the instrument did not answer; 2 bad usage or a value that "
               "cannot be sent (nothing sent); 3 a value read back differs from the one written; "
               "4 the port could not be opened.",
               kProgramName};
  app.set_version_flag("--version", std::string(kProgramName) + " " + K5861_VERSION);
  app.require_subcommand(1, 1);
  app.fallthrough();

  CommonOptions options;
  app.add_option("--port", options.port,
                 "Serial port: a device path (/dev/ttyUSB0), a name in /dev/serial/by-id, or COMn")
      ->type_name("PATH");
  app.add_option("--baud", options.baud, "Line speed: " + RatesText() + " (default 2400)")
      ->type_name("N")
      ->check(CLI::IsMember(std::vector<int>(kBaudRates.begin(), kBaudRates.end())));
  app.add_option("--address", options.address, "Instrument address 0..255 (default 0)")
      ->type_name("A")
      ->check(CLI::Range(0, 255));
  app.add_option("--format", options.format,
                 "Output: table, csv or jsonl (default: table on a terminal, csv otherwise)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"table", "csv", "jsonl"}));
  app.add_flag("--quiet", options.quiet, "No progress or notes on stderr (errors still)");

  // Every subcommand gets its own object, so that options bind to fresh members on every run.
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
  for (const auto& info : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(info.name, info.summary);
    auto command = info.make();
    command->AddOptions(*sub);
    commands.emplace_back(sub, std::move(command));
  }

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    const int code = app.exit(error, out, err);
    streams.out << out.str();
    streams.err << err.str();
    streams.out.flush();
    return code == 0 ? kExitDone : kExitUsage;
  }

  Session session(options, streams, std::move(hooks));
  try {
    for (auto& [sub, command] : commands)
      if (sub->parsed()) return command->Run(session);
    return kExitUsage;
  } catch (const OutputClosed&) {
    return kExitDone;
  } catch (const CliError& error) {
    const std::string message = error.what();
    if (error.Code() == kExitPortFailed)
      streams.err << message << '\n';
    else
      streams.err << kProgramName << ": " << message << '\n';
    streams.err.flush();
    return error.Code();
  }
}

}  // namespace k5861::cli
