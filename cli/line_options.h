// The lines export and modbus poll, from their options: a configuration file (--config), or one
// line from the common options with --address taking a list or "all".
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/session.h"
#include "lines/line_engine.h"
#include "lines/line_events.h"
#include "lines/lines_config.h"
#include "polling/monitoring_cycle.h"

namespace k5861::cli {

// Checks a number of seconds above 0, at most a year (the poll's and the cycle's options).
CLI::Validator SecondsValidator();

// --settings-every, --text-every, --designed-cycle.
struct CycleOptions {
  std::optional<double> settingsEvery;  // seconds
  std::optional<double> textEvery;
  bool designed = false;
};

// Adds the cycle options bound to `options`; `designedByDefault` says what the help tells of the
// default (poll: the designed cycle; the services: the monitoring one).
void AddCycleOptions(CLI::App& app, CycleOptions& options, bool designedByDefault);

// The options over `plan`: --designed-cycle makes it the designed one; either interval makes it
// the monitoring one with that interval.
void ApplyCycleOptions(const CycleOptions& options, CyclePlan& plan);

struct LineOptions {
  std::string config;     // --config FILE; empty: the common options
  std::string addresses;  // --address LIST; empty: the common --address
  bool fast = false;      // --fast, also over a file's lines
  CycleOptions cycle;     // also over a file's lines
};

struct ChosenLines {
  std::vector<lines::LineConfig> lines;
  std::optional<std::string> listen;  // the file's listen, unchecked
  // The file's outputs (serve), unchecked; none without a file.
  std::optional<lines::PrometheusOutputConfig> prometheus;
  std::optional<lines::ModbusOutputConfig> modbus;
  std::optional<lines::MqttOutputConfig> mqtt;
};

// Adds --fast, --address LIST, --config FILE and the cycle options, bound to `options`;
// `fileKeys` names the keys of the file's [[line]] tables in the help.
void AddLineOptions(CLI::App& app, LineOptions& options, const std::string& fileKeys);

// Throws CliError(kExitUsage) with the reason for a file that cannot be read or parsed, --config
// given with --port or --address, no port at all, or an address list that does not parse.
ChosenLines LinesFromOptions(const Session& session, const LineOptions& options);

// What the services' engine is given besides its lines: the log of its events on stderr (none
// with --quiet) and, with --trace, every request and reply.
lines::EngineOptions ServiceEngineOptions(Session& session, lines::LineLog& log);

// Runs until Ctrl+C or SIGTERM. With --config, SIGHUP reads the file again (the options over it
// as at the start; `check` says why the service cannot take lines, empty when it can).
void ServeLines(Session& session, const LineOptions& options, lines::LineEngine& engine,
                lines::LineLog& log,
                const std::function<std::string(const std::vector<lines::LineConfig>&)>& check);

}  // namespace k5861::cli
