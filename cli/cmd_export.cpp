// k5861-cli export: polls without end and serves the latest readings and the line's traffic
// counts to Prometheus at /metrics.
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/instrument_text.h"
#include "cli/poller.h"
#include "export/http_server.h"
#include "export/metrics.h"
#include "cli/service_steps.h"

namespace k5861::cli {
namespace {

class ExportCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   "HOST:PORT to serve /metrics on (default 127.0.0.1:9105; another host than "
                   "the loopback only when given here)")
        ->type_name("HOST:PORT");
    app.add_flag("--fast", fast_,
                 "Poll each exchange back to back, at line speed (default: paced as the window)");
  }

  int Run(Session& session) override {
    std::string error;
    const auto address = exporter::ParseListenAddress(listen_, &error);
    if (!address) throw CliError(kExitUsage, "--listen: " + error);

    exporter::ExportState state(session.PortPath(), session.Address());
    session.ObserveTraffic([&state](const TrafficEvent& event) { state.Traffic(event); });
    const std::uint8_t kind = IdentifyInstrument(session).kind;
    RequireKnownKind(session, kind);
    Link& link = *session.CurrentLink();
    state.SetKind(kind);

    exporter::MetricsServer server;
    if (!server.Start(*address, [&state] {
          return exporter::MetricsText(state.Snapshot(), exporter::SteadyClock::now());
        }, &error))
      throw CliError(kExitUsage, error);
    if (!session.Quiet()) {
      const bool v6 = address->host.find(':') != std::string::npos;
      session.Err() << "k5861-cli: serving http://" << (v6 ? "[" : "") << address->host
                    << (v6 ? "]" : "") << ":" << server.Port() << "/metrics"
                    << (exporter::IsLoopback(address->host) ? "" : " (open to other machines)")
                    << std::endl;
    }

    Poller poller(link, session.Address(), kind, session.Baud(), fast_,
                  [&state](const CycleRecord& record) { state.Record(record); });
    poller.Run([&link] { return InterruptRequested() || link.PortLost(); });
    server.Stop();
    ThrowIfPortLost(link);
    return kExitDone;
  }

 private:
  std::string listen_ = "127.0.0.1:9105";
  bool fast_ = false;
};

const bool kRegistered = RegisterCommand(
    {"export", "Poll without end and serve the readings to Prometheus at /metrics", 90,
     [] { return std::make_unique<ExportCommand>(); }});

}  // namespace
}  // namespace k5861::cli
