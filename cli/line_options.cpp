#include "cli/line_options.h"

#include "cli/exit_codes.h"
#include "cli/language.h"

namespace k5861::cli {

void AddLineOptions(CLI::App& app, LineOptions& options, const std::string& fileKeys) {
  app.add_flag("--fast", options.fast,
               "Poll each exchange back to back, at line speed (default: paced as the window)");
  app.add_option("--address", options.addresses,
                 "The instruments of the line: an address, a list such as 3,40,200, or all "
                 "(what a scan at the rate finds at start); default: the common --address")
      ->type_name("LIST");
  app.add_option("--config", options.config,
                 "A file of lines (TOML: [[line]] tables with " + fileKeys +
                     "), in place of --port, --baud and --address")
      ->type_name("FILE");
}

ChosenLines LinesFromOptions(const Session& session, const LineOptions& options) {
  std::string error;
  ChosenLines chosen;
  if (!options.config.empty()) {
    if (!session.Options().port.empty() || !options.addresses.empty())
      throw CliError(kExitUsage,
                     Say("--config names the lines: leave out --port and --address (or the file)"));
    auto loaded = lines::LoadLinesConfig(options.config, &error);
    if (!loaded) throw CliError(kExitUsage, error);
    for (lines::LineConfig& line : loaded->lines) {
      line.port = ResolvePortName(line.port);
      line.fast = line.fast || options.fast;
    }
    chosen.lines = std::move(loaded->lines);
    chosen.listen = std::move(loaded->listen);
    return chosen;
  }
  if (session.Options().port.empty())
    throw CliError(kExitUsage,
                   Say("no port given: --port PATH or --config FILE (k5861-cli ports lists them)"));
  lines::LineConfig line;
  line.port = session.PortPath();
  line.baud = session.Baud();
  line.fast = options.fast;
  if (options.addresses.empty()) {
    line.instruments.push_back({session.Address()});
  } else {
    const auto selection = lines::ParseAddressList(options.addresses, &error);
    if (!selection) throw CliError(kExitUsage, "--address: " + error);
    line.allAddresses = selection->all;
    for (const std::uint8_t address : selection->addresses) line.instruments.push_back({address});
  }
  chosen.lines.push_back(std::move(line));
  return chosen;
}

}  // namespace k5861::cli
