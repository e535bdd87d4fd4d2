// The one way the services run: `export`, `modbus` and `serve` all check their outputs, bind
// them, then start one line engine whose snapshots every output renders, and serve until
// Ctrl+C or SIGTERM, SIGHUP reading the file again. Everything that can be refused is refused
// before the first request goes out on a line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/line_options.h"
#include "cli/session.h"
#include "export/web_config.h"
#include "lines/lines_config.h"
#include "lines/listen_address.h"
#include "modbus/server.h"
#include "mqtt/mqtt_config.h"

namespace k5861::cli {

inline constexpr const char* kPrometheusListen = "127.0.0.1:9105";
inline constexpr const char* kModbusListen = "127.0.0.1:1502";

struct PrometheusService {
  lines::ListenAddress listen;
  exporter::WebConfig web;  // TLS and users; none: plain HTTP for everyone
};

struct ModbusService {
  modbus::ServerOptions options;  // its events are the service's log
};

// What one service serves; at least one of them.
struct ServiceOutputs {
  std::optional<PrometheusService> prometheus;
  std::optional<ModbusService> modbus;
  std::optional<mqtt::CheckedMqttConfig> mqtt;
};

// The file's [mqtt] table checked for use; throws CliError(kExitUsage) with every reason it
// cannot be, each after `file`.
mqtt::CheckedMqttConfig MqttConfigOf(const lines::MqttOutputConfig& table, const std::string& file);

// Why `lines` cannot be served as Modbus units (their unit ids clash); empty when they can.
std::string UnitIdClash(const std::vector<lines::LineConfig>& lines);

// A listening address of the file or the command line; throws CliError(kExitUsage) naming
// `what` (the option or the file's key) when it does not parse.
lines::ListenAddress ListenAddressOf(const std::string& text, const std::string& what);

// The web configuration at `path` (empty: none); throws CliError(kExitUsage) naming `what` when
// it cannot be used.
exporter::WebConfig WebConfigOf(const std::string& path, const std::string& what);

// The networks of `texts` (CIDR); throws CliError(kExitUsage) naming `what` for one that does
// not parse.
modbus::AllowList AllowListOf(const std::vector<std::string>& texts, const std::string& what);

// Starts the outputs (each bound, or its broker's connection set up, before anything is sent),
// then the engine over `lines`, and serves until interrupted; exit code kExitDone. Throws
// CliError(kExitUsage) for an output that cannot be started, with nothing sent on a line.
int RunService(Session& session, const LineOptions& options, std::vector<lines::LineConfig> lines,
               const ServiceOutputs& outputs);

}  // namespace k5861::cli
