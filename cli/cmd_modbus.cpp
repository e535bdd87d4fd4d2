// k5861-cli modbus: polls lines without end and serves every instrument as a Modbus TCP unit,
// read-only; the register map is in modbus/register_map.h (and the README).
//
// The lines as for export: one from the common options (--address taking a list or "all"), or
// several from a configuration file (--config), each instrument the unit whose id is its address
// plus its line's unit_offset. Everything is checked, and the listening socket bound, before
// anything is sent; from then on nothing on a line ends the program (a lost port is waited for,
// a silent instrument answers 0x0B): only Ctrl+C or SIGTERM do, with exit 0. SIGHUP reads the
// file again. Its log on stderr is the exporter's (lines/line_events.h).
#include <chrono>
#include <cmath>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "cli/service_run.h"
#include "modbus/server.h"

namespace k5861::cli {
namespace {

class ModbusCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   std::string("HOST:PORT to serve Modbus TCP on (default ") + kModbusListen +
                       ", or the file's [modbus] listen; another host than the loopback only "
                       "when given; port 502 needs the right to bind it)")
        ->type_name("HOST:PORT");
    AddLineOptions(app, lines_, "port, baud, addresses, unit_offset");
    app.add_option("--max-connections", maxConnections_,
                   "Clients served at once (1.." + std::to_string(modbus::kMaxConnectionsLimit) +
                       ", default 32); one more is closed at once")
        ->type_name("N");
    app.add_option("--allow", allow_,
                   "Serve only clients in this network (CIDR: 10.1.0.0/16, fd00::/8; an address "
                   "alone is itself); repeat it for more; others are closed at once and logged "
                   "(default: the file's [modbus] allow, else every client)")
        ->type_name("NETWORK");
    app.add_option("--idle-timeout", idleSeconds_,
                   "Seconds a client may send no request before it is disconnected (default 60)")
        ->type_name("S");
  }

  int Run(Session& session) override {
    ChosenLines chosen = LinesFromOptions(session, lines_);
    const lines::ModbusOutputConfig file = chosen.modbus.value_or(lines::ModbusOutputConfig{});
    ServiceOutputs outputs;
    outputs.modbus.emplace();
    modbus::ServerOptions& options = outputs.modbus->options;
    if (!listen_.empty())
      options.listen = ListenAddressOf(listen_, "--listen");
    else if (file.listen)
      options.listen = ListenAddressOf(*file.listen, lines_.config + ": modbus.listen");
    else
      options.listen = ListenAddressOf(kModbusListen, "--listen");
    const int connections = maxConnections_.value_or(file.maxConnections.value_or(32));
    if (connections < 1 || connections > modbus::kMaxConnectionsLimit)
      throw CliError(kExitUsage, Say("--max-connections: 1..%1",
                                     {std::to_string(modbus::kMaxConnectionsLimit)}));
    const double idle = idleSeconds_.value_or(file.idleTimeout.value_or(60));
    if (!(idle >= 0.001 && idle <= 86400))
      throw CliError(kExitUsage, Say("--idle-timeout: 0.001..86400 seconds"));
    options.maxConnections = connections;
    options.idleTimeout = std::chrono::milliseconds(std::llround(idle * 1000));
    options.allow = allow_.empty() ? AllowListOf(file.allow, lines_.config + ": modbus.allow")
                                   : AllowListOf(allow_, "--allow");
    return RunService(session, lines_, std::move(chosen.lines), outputs);
  }

 private:
  std::string listen_;
  LineOptions lines_;
  std::vector<std::string> allow_;
  std::optional<int> maxConnections_;
  std::optional<double> idleSeconds_;
};

const bool kRegistered = RegisterCommand(
    {"modbus", "Poll lines without end and serve every instrument read-only over Modbus TCP", 95,
     [] { return std::make_unique<ModbusCommand>(); }});

}  // namespace
}  // namespace k5861::cli
