/*
 * Turns the texts and tables of the configuration into checked settings, then runs the chosen
 * outputs over one line engine. The converters throw a usage error for what they cannot accept.
 * RunService checks the unit ids, ties the MQTT publisher to the engine, starts each output and
 * only then the engine. The outputs share that engine and pull snapshots from it through
 * callbacks; the engine itself pushes no more than a notice of change, to the publisher. At the
 * end the engine stops before the outputs do.
 */
#include "cli/service_run.h"

#include <ostream>

#include "cli/exit_codes.h"
#include "cli/language.h"
#include "export/http_server.h"
#include "export/metrics.h"
#include "export/status_page.h"
#include "lines/line_engine.h"
#include "modbus/units.h"
#include "mqtt/publisher.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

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
      // Both ends of the range are included. The counter is an int, so a range ending at 255 still
      // ends; a byte would wrap to 0.
      for (int address = config.scanFirst; address <= config.scanLast; ++address) add(address);
    } else {
      for (const auto& instrument : config.instruments) add(instrument.address);
    }
    states.push_back(std::move(state));
  }
  return states;
}

// "127.0.0.1:9105", "[::1]:1502".
std::string HostPort(const lines::ListenAddress& address, int port) {
  // A host name or an IPv4 address has no colon, so a colon marks an IPv6 address. Its brackets
  // keep the last group apart from the port.
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
}

// Says where an output serves: `loopback` on the loopback, else `open` (the same with a warning).
void SayServing(Session& session, const lines::ListenAddress& address, const std::string& loopback,
                const std::string& open) {
  // Both texts come ready made from the caller; the host alone decides which is printed, and
  // --quiet drops either.
  if (session.Quiet()) return;
  session.Err() << "k5861-cli: " << (lines::IsLoopback(address.host) ? loopback : open)
                << std::endl;
}

}  // namespace

// Works on addresses that may occur, not on instruments found, so it can run before any request.
// RunService throws the text as an error, and hands the same function to ServeLines.
std::string UnitIdClash(const std::vector<lines::LineConfig>& configs) {
  const auto problems = modbus::UnitIdProblems(PossibleUnits(configs));
  if (problems.empty()) return {};
  std::string text = Say("the Modbus unit ids clash:");
  for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
    text += "\n  " + problems[i];
  // The rest is counted, not listed: 7 problems give five lines and "and 2 more".
  if (problems.size() > kProblemsShown)
    text += "\n  " + Say("and %1 more", {std::to_string(problems.size() - kProblemsShown)});
  return text;
}

exporter::WebConfig WebConfigOf(const std::string& path, const std::string& what) {
  // No path is a valid choice and gives a default configuration; a path that fails to load is an
  // error.
  if (path.empty()) return {};
  std::string error;
  auto loaded = exporter::LoadWebConfig(path, &error);
  if (!loaded) throw CliError(kExitUsage, what + ": " + error);
  return std::move(*loaded);
}

// Stops at the first text that does not parse, so a list is taken whole or not at all. No texts
// give an AllowList built from no networks.
modbus::AllowList AllowListOf(const std::vector<std::string>& texts, const std::string& what) {
  std::vector<modbus::IpNetwork> networks;
  for (const std::string& text : texts) {
    std::string error;
    const auto network = modbus::ParseIpNetwork(text, &error);
    if (!network) throw CliError(kExitUsage, what + ": " + error);
    networks.push_back(*network);
  }
  return modbus::AllowList(std::move(networks));
}

mqtt::CheckedMqttConfig MqttConfigOf(const lines::MqttOutputConfig& table,
                                     const std::string& file) {
  mqtt::MqttConfig config;
  config.broker = table.broker;
  // The optional keys are copied only when the table has them; otherwise the defaults of
  // MqttConfig stay in force.
  if (table.topicPrefix) config.topicPrefix = *table.topicPrefix;
  if (table.discoveryPrefix) config.discoveryPrefix = *table.discoveryPrefix;
  config.clientId = table.clientId;
  config.username = table.username;
  config.passwordFile = table.passwordFile;
  config.caFile = table.caFile;
  config.certFile = table.certFile;
  config.keyFile = table.keyFile;
  if (table.keepalive) config.keepalive = *table.keepalive;
  std::vector<std::string> reasons;
  auto checked = mqtt::CheckMqttConfig(config, &reasons);
  if (checked) return std::move(*checked);
  std::string text;
  // Gathers every reason, one to a line, so that the user can mend them all in one go. The prefix
  // makes each read as a key of the table, "FILE: mqtt.REASON".
  for (const std::string& reason : reasons)
    text += (text.empty() ? "" : "\n") + file + ": mqtt." + reason;
  throw CliError(kExitUsage, text);
}

lines::ListenAddress ListenAddressOf(const std::string& text, const std::string& what) {
  std::string error;
  const auto address = lines::ParseListenAddress(text, &error);
  if (!address) throw CliError(kExitUsage, what + ": " + error);
  return *address;
}

// The order of the steps matters here: checks first, then the outputs, and the engine's start
// last, since a throw before that start leaves the lines untouched.
int RunService(Session& session, const LineOptions& options, std::vector<lines::LineConfig> lines,
               const ServiceOutputs& outputs) {
  // Must come before the engine is made, as `lines` is moved into it. Unit ids matter to the
  // Modbus output alone, so the other outputs run with clashing ones.
  if (outputs.modbus)
    if (const std::string clash = UnitIdClash(lines); !clash.empty())
      throw CliError(kExitUsage, clash);

  // Every output is bound before the engine starts: a taken port or a bad address sends nothing.
  lines::LineLog log(session.Err(), "k5861-cli: ");
  lines::EngineOptions engineOptions = ServiceEngineOptions(session, log);
  // The MQTT output pushes: the engine tells it of each change. Made before the engine, so that
  // it outlives the engine's threads.
  mqtt::MqttPublisher::Options publisherOptions;
  if (!session.Quiet()) publisherOptions.events = log.Sink();
  mqtt::MqttPublisher publisher(publisherOptions);
  // Set before the options are moved into the engine; a later change to engineOptions would not
  // reach it.
  if (outputs.mqtt) engineOptions.changed = [&publisher] { publisher.Changed(); };
  lines::LineEngine engine(std::move(lines), std::move(engineOptions));
  std::string error;

  // The publisher gets a way to take snapshots, not a snapshot, so it can read the engine's
  // current state whenever it needs to.
  if (outputs.mqtt && !publisher.Start(
                          *outputs.mqtt, [&engine] { return engine.Snapshot(); }, &error))
    throw CliError(kExitUsage, "mqtt: " + error);

  exporter::MetricsServer metrics;
  if (outputs.prometheus) {
    const bool tls = outputs.prometheus->web.tls.has_value();
    // The web settings and the status page are handed over before Start, so that they are in place
    // when the first client connects.
    metrics.SetWebConfig(outputs.prometheus->web);
    metrics.SetStatusPage([&engine] {
      return exporter::StatusPage(engine.Snapshot(), lines::SteadyClock::now(), K5861_VERSION);
    });
    if (!metrics.Start(
            outputs.prometheus->listen,
            [&engine] {
              // Rendered anew at each call, with the time of that call, so a scrape shows the
              // engine's state at that moment.
              return exporter::MetricsText(engine.Snapshot(), lines::SteadyClock::now(),
                                           exporter::ReadProcessStats(), K5861_VERSION);
            },
            &error))
      throw CliError(kExitUsage, error);
    // The port is asked of the started server rather than taken from the settings, so this has to
    // follow Start.
    const std::string url = (tls ? "https://" : "http://") +
                            HostPort(outputs.prometheus->listen, metrics.Port()) + "/metrics";
    SayServing(session, outputs.prometheus->listen, Say("serving %1", {url}),
               Say("serving %1 (open to other machines)", {url}));
  }

  modbus::ModbusServer gateway;
  if (outputs.modbus) {
    // A copy, because `outputs` is const and the event sink is added here.
    modbus::ServerOptions options = outputs.modbus->options;
    if (!session.Quiet()) options.events = log.Sink();
    if (!gateway.Start(
            options, [&engine] { return engine.Snapshot(); }, &error))
      throw CliError(kExitUsage, error);
    const std::string where = HostPort(outputs.modbus->options.listen, gateway.Port());
    SayServing(session, outputs.modbus->options.listen, Say("serving Modbus TCP on %1", {where}),
               Say("serving Modbus TCP on %1 (open to other machines)", {where}));
  }

  engine.Start();
  // The clash check goes along only with a Modbus output; otherwise an empty function stands in
  // its place.
  ServeLines(session, options, engine, log,
             outputs.modbus ? UnitIdClash
                            : std::function<std::string(const std::vector<lines::LineConfig>&)>{});
  engine.Stop();
  publisher.Stop();  // the service's "offline", once nothing changes any more
  gateway.Stop();
  metrics.Stop();
  return kExitDone;
}

}  // namespace k5861::cli
