// k5861-cli export: polls lines without end and serves their readings, the instruments' state
// and the lines' traffic to Prometheus at /metrics.
//
// One line from the common options (--address taking a list or "all"), or several from a
// configuration file (--config). Everything is checked, and the listening socket bound, before
// anything is sent; from then on nothing on a line ends the program (a missing or lost port is
// waited for, a silent instrument is shown down): only Ctrl+C or SIGTERM do, with exit 0.
#include <chrono>
#include <map>
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "export/http_server.h"
#include "export/metrics.h"
#include "lines/line_engine.h"
#include "lines/lines_config.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDefaultListen = "127.0.0.1:9105";
// How often the lines' state is looked at for what to tell the log.
constexpr auto kReportInterval = 200ms;

// Tells stderr (the journal, under systemd) when a port opens or closes and when an instrument
// comes up or goes down.
class StateReporter {
 public:
  explicit StateReporter(std::ostream& err) : err_(err) {}

  void Report(const std::vector<lines::LineState>& lines) {
    for (const lines::LineState& line : lines) {
      const auto known = portOpen_.find(line.name);
      if (line.portOpen && (known == portOpen_.end() || !known->second))
        err_ << "k5861-cli: "
             << Say("line %1: port %2 open at %3 baud",
                    {line.name, line.port, std::to_string(line.baud)})
             << std::endl;
      else if (!line.portOpen && line.portError != "not opened yet" &&
               portError_[line.name] != line.portError)
        // The reason is the port's own (already in the run's language) or one of the engine's
        // few words, which the catalogue holds.
        err_ << "k5861-cli: "
             << Say("line %1: port %2 closed (%3); trying again",
                    {line.name, line.port, Say(line.portError)})
             << std::endl;
      portOpen_[line.name] = line.portOpen;
      portError_[line.name] = line.portOpen ? std::string() : line.portError;
      for (const lines::InstrumentState& instrument : line.instruments) {
        const std::string key = line.name + "#" + std::to_string(instrument.address);
        const bool wasUp = up_[key];
        if (instrument.up == wasUp) continue;
        up_[key] = instrument.up;
        // A named instrument shows its name beside its address.
        std::string address = std::to_string(int{instrument.address});
        if (!instrument.name.empty()) address += " (" + instrument.name + ")";
        std::string said;
        if (!instrument.up)
          said = Say("line %1, address %2: does not answer", {line.name, address});
        else if (instrument.kind == 0)
          said = Say("line %1, address %2: answers", {line.name, address});
        else
          said = Say("line %1, address %2: answers (%3 %4, version %5)",
                     {line.name, address, std::string(1, static_cast<char>(instrument.kind)),
                      instrument.model, std::to_string(int{instrument.version})});
        err_ << "k5861-cli: " << said << std::endl;
      }
    }
  }

 private:
  std::ostream& err_;
  std::map<std::string, bool> portOpen_;
  std::map<std::string, std::string> portError_;
  std::map<std::string, bool> up_;
};

class ExportCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   "HOST:PORT to serve /metrics on (default 127.0.0.1:9105, or the file's listen; "
                   "another host than the loopback only when given)")
        ->type_name("HOST:PORT");
    AddLineOptions(app, lines_, "port, baud, addresses");
  }

  int Run(Session& session) override {
    std::string listenText = kDefaultListen;
    ChosenLines chosen = LinesFromOptions(session, lines_);
    if (chosen.listen) {
      std::string error;
      if (!exporter::ParseListenAddress(*chosen.listen, &error))
        throw CliError(kExitUsage, lines_.config + ": listen: " + error);
      listenText = *chosen.listen;
    }
    std::vector<lines::LineConfig> configs = std::move(chosen.lines);
    if (!listen_.empty()) listenText = listen_;
    std::string error;
    const auto address = exporter::ParseListenAddress(listenText, &error);
    if (!address) throw CliError(kExitUsage, "--listen: " + error);

    // Bound before the first request goes out: a taken port or a bad address sends nothing.
    lines::LineEngine engine(std::move(configs));
    exporter::MetricsServer server;
    if (!server.Start(
            *address,
            [&engine] {
              return exporter::MetricsText(engine.Snapshot(), lines::SteadyClock::now(),
                                           exporter::ReadProcessStats(), K5861_VERSION);
            },
            &error))
      throw CliError(kExitUsage, error);
    if (!session.Quiet()) {
      const bool v6 = address->host.find(':') != std::string::npos;
      const std::string url = "http://" + std::string(v6 ? "[" : "") + address->host +
                              (v6 ? "]" : "") + ":" + std::to_string(server.Port()) + "/metrics";
      session.Err() << "k5861-cli: "
                    << (exporter::IsLoopback(address->host)
                            ? Say("serving %1", {url})
                            : Say("serving %1 (open to other machines)", {url}))
                    << std::endl;
    }
    engine.Start();
    StateReporter reporter(session.Err());
    while (!WaitForInterrupt(kReportInterval))
      if (!session.Quiet()) reporter.Report(engine.Snapshot());
    server.Stop();
    engine.Stop();
    return kExitDone;
  }

 private:
  std::string listen_;
  LineOptions lines_;
};

const bool kRegistered = RegisterCommand(
    {"export", "Poll lines without end and serve the readings to Prometheus at /metrics", 90,
     [] { return std::make_unique<ExportCommand>(); }});

}  // namespace
}  // namespace k5861::cli
