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
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "lines/line_engine.h"
#include "lines/lines_config.h"
#include "modbus/server.h"
#include "modbus/units.h"

namespace k5861::cli {
namespace {

constexpr const char* kDefaultListen = "127.0.0.1:1502";
constexpr std::size_t kProblemsShown = 5;  // a line with "all" may have a hundred

// The instruments each line may have, as line states, for the unit-id check before the start: a
// line with "all" may find any address of its scan range.
std::vector<lines::LineState> PossibleUnits(const std::vector<lines::LineConfig>& configs) {
  std::vector<lines::LineState> states;
  for (const auto& config : configs) {
    lines::LineState state;
    state.name = config.DisplayName();
    state.unitOffset = config.unitOffset;
    auto add = [&state](int address) {
      lines::InstrumentState instrument;
      instrument.address = static_cast<std::uint8_t>(address);
      state.instruments.push_back(instrument);
    };
    if (config.allAddresses) {
      for (int address = config.scanFirst; address <= config.scanLast; ++address) add(address);
    } else {
      for (const auto& instrument : config.instruments) add(instrument.address);
    }
    states.push_back(std::move(state));
  }
  return states;
}

// Why the lines cannot be served as Modbus units (their unit ids clash); empty when they can.
std::string UnitIdClash(const std::vector<lines::LineConfig>& configs) {
  const auto problems = modbus::UnitIdProblems(PossibleUnits(configs));
  if (problems.empty()) return {};
  std::string text = Say("the Modbus unit ids clash:");
  for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
    text += "\n  " + problems[i];
  if (problems.size() > kProblemsShown)
    text += "\n  " + Say("and %1 more", {std::to_string(problems.size() - kProblemsShown)});
  return text;
}

class ModbusCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   std::string("HOST:PORT to serve Modbus TCP on (default ") + kDefaultListen +
                       "; another host than the loopback only when given here; port 502 needs "
                       "the right to bind it)")
        ->type_name("HOST:PORT");
    AddLineOptions(app, lines_, "port, baud, addresses, unit_offset");
    app.add_option("--max-connections", maxConnections_,
                   "Clients served at once (1.." + std::to_string(modbus::kMaxConnectionsLimit) +
                       ", default 32); one more is closed at once")
        ->type_name("N");
    app.add_option("--allow", allow_,
                   "Serve only clients in this network (CIDR: 10.1.0.0/16, fd00::/8; an address "
                   "alone is itself); repeat it for more; others are closed at once and logged")
        ->type_name("NETWORK");
    app.add_option("--idle-timeout", idleSeconds_,
                   "Seconds a client may send no request before it is disconnected (default 60)")
        ->type_name("S");
  }

  int Run(Session& session) override {
    std::vector<lines::LineConfig> configs = LinesFromOptions(session, lines_).lines;
    if (const std::string clash = UnitIdClash(configs); !clash.empty())
      throw CliError(kExitUsage, clash);

    std::string error;
    const auto address = modbus::ParseListenAddress(listen_, &error);
    if (!address) throw CliError(kExitUsage, "--listen: " + error);
    if (maxConnections_ < 1 || maxConnections_ > modbus::kMaxConnectionsLimit)
      throw CliError(kExitUsage, Say("--max-connections: 1..%1",
                                     {std::to_string(modbus::kMaxConnectionsLimit)}));
    if (!(idleSeconds_ >= 0.001 && idleSeconds_ <= 86400))
      throw CliError(kExitUsage, Say("--idle-timeout: 0.001..86400 seconds"));
    modbus::ServerOptions options;
    options.listen = *address;
    options.maxConnections = maxConnections_;
    options.idleTimeout = std::chrono::milliseconds(static_cast<long long>(idleSeconds_ * 1000));
    std::vector<modbus::IpNetwork> networks;
    for (const std::string& text : allow_) {
      const auto network = modbus::ParseIpNetwork(text, &error);
      if (!network) throw CliError(kExitUsage, "--allow: " + error);
      networks.push_back(*network);
    }
    options.allow = modbus::AllowList(std::move(networks));

    // Bound before the first request goes out: a taken port or a bad address sends nothing.
    lines::LineLog log(session.Err(), "k5861-cli: ");
    lines::LineEngine engine(std::move(configs), ServiceEngineOptions(session, log));
    options.events = log.Sink();
    modbus::ModbusServer server;
    if (!server.Start(
            options, [&engine] { return engine.Snapshot(); }, &error))
      throw CliError(kExitUsage, error);
    if (!session.Quiet()) {
      const bool v6 = address->host.find(':') != std::string::npos;
      const std::string where = std::string(v6 ? "[" : "") + address->host + (v6 ? "]" : "") + ":" +
                                std::to_string(server.Port());
      session.Err() << "k5861-cli: "
                    << (modbus::IsLoopback(address->host)
                            ? Say("serving Modbus TCP on %1", {where})
                            : Say("serving Modbus TCP on %1 (open to other machines)", {where}))
                    << std::endl;
    }
    engine.Start();
    ServeLines(session, lines_, engine, log, UnitIdClash);
    server.Stop();
    engine.Stop();
    return kExitDone;
  }

 private:
  std::string listen_ = kDefaultListen;
  LineOptions lines_;
  std::vector<std::string> allow_;
  int maxConnections_ = 32;
  double idleSeconds_ = 60;
};

const bool kRegistered = RegisterCommand(
    {"modbus", "Poll lines without end and serve every instrument read-only over Modbus TCP", 95,
     [] { return std::make_unique<ModbusCommand>(); }});

}  // namespace
}  // namespace k5861::cli
