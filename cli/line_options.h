// The lines export and modbus poll, from their options: a configuration file (--config), or one
// line from the common options with --address taking a list or "all".
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "lines/lines_config.h"

namespace k5861::cli {

struct LineOptions {
  std::string config;     // --config FILE; empty: the common options
  std::string addresses;  // --address LIST; empty: the common --address
  bool fast = false;      // --fast, also over a file's lines
};

struct ChosenLines {
  std::vector<lines::LineConfig> lines;
  std::optional<std::string> listen;  // the file's listen, unchecked
};

// Adds --fast, --address LIST and --config FILE, bound to `options`; `fileKeys` names the keys
// of the file's [[line]] tables in the help.
void AddLineOptions(CLI::App& app, LineOptions& options, const std::string& fileKeys);

// Throws CliError(kExitUsage) with the reason for a file that cannot be read or parsed, --config
// given with --port or --address, no port at all, or an address list that does not parse.
ChosenLines LinesFromOptions(const Session& session, const LineOptions& options);

}  // namespace k5861::cli
