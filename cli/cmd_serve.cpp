// k5861-cli serve: polls the lines of a configuration file without end, each port once, and
// serves them through every output the file enables at the same time: Prometheus ([prometheus]),
// Modbus TCP ([modbus]) and MQTT ([mqtt]).
//
// As export and modbus (one serve path, cli/service_run.h): every output is checked and bound
// before anything is sent on a line; then only Ctrl+C or SIGTERM end it, with exit 0; SIGHUP
// reads the file's lines again (the outputs' tables are read at the start).
#include <chrono>
#include <cmath>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "cli/service_run.h"

namespace k5861::cli {
namespace {

class ServeCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    AddLineOptions(app, lines_,
                   "port, baud, addresses, unit_offset; and the outputs' [prometheus], [modbus] "
                   "and [mqtt] tables");
  }

  int Run(Session& session) override {
    if (lines_.config.empty())
      throw CliError(kExitUsage,
                     Say("serve takes its lines and outputs from a file: --config FILE"));
    ChosenLines chosen = LinesFromOptions(session, lines_);
    const std::string& file = lines_.config;
    if (chosen.listen && !chosen.prometheus)
      throw CliError(kExitUsage,
                     Say("%1: listen: serve takes the Prometheus address from [prometheus]: write "
                         "it there as listen",
                         {file}));
    ServiceOutputs outputs;
    if (chosen.prometheus) {
      outputs.prometheus = PrometheusService{
          ListenAddressOf(chosen.prometheus->listen.value_or(kPrometheusListen),
                          file + ": prometheus.listen"),
          WebConfigOf(chosen.prometheus->webConfig, file + ": prometheus.web_config")};
    }
    if (chosen.modbus) {
      outputs.modbus.emplace();
      modbus::ServerOptions& options = outputs.modbus->options;
      options.listen =
          ListenAddressOf(chosen.modbus->listen.value_or(kModbusListen), file + ": modbus.listen");
      options.allow = AllowListOf(chosen.modbus->allow, file + ": modbus.allow");
      if (chosen.modbus->maxConnections) options.maxConnections = *chosen.modbus->maxConnections;
      if (chosen.modbus->idleTimeout)
        options.idleTimeout =
            std::chrono::milliseconds(std::llround(*chosen.modbus->idleTimeout * 1000));
    }
    if (chosen.mqtt) outputs.mqtt = MqttConfigOf(*chosen.mqtt, file);
    if (!outputs.prometheus && !outputs.modbus && !outputs.mqtt)
      throw CliError(
          kExitUsage,
          Say("%1 enables no output: add a [prometheus], [modbus] or [mqtt] table", {file}));
    return RunService(session, lines_, std::move(chosen.lines), outputs);
  }

 private:
  LineOptions lines_;
};

const bool kRegistered = RegisterCommand(
    {"serve",
     "Poll the lines of a file without end and serve them to Prometheus, Modbus TCP and MQTT at "
     "once",
     88, [] { return std::make_unique<ServeCommand>(); }});

}  // namespace
}  // namespace k5861::cli
