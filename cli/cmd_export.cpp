// k5861-cli export: polls lines without end and serves their readings, the instruments' state
// and the lines' traffic to Prometheus at /metrics.
//
// One line from the common options (--address taking a list or "all"), or several from a
// configuration file (--config). Everything is checked, and the listening socket bound, before
// anything is sent; from then on nothing on a line ends the program (a missing or lost port is
// waited for, a silent instrument is shown down): only Ctrl+C or SIGTERM do, with exit 0. SIGHUP
// reads the file again. The log on stderr is the services' one (lines/line_events.h).
#include <chrono>
#include <ostream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/line_options.h"
#include "export/http_server.h"
#include "export/metrics.h"
#include "export/status_page.h"
#include "export/web_config.h"
#include "lines/line_engine.h"
#include "lines/lines_config.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

constexpr const char* kDefaultListen = "127.0.0.1:9105";

class ExportCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   "HOST:PORT to serve /metrics on (default 127.0.0.1:9105, or the file's listen; "
                   "another host than the loopback only when given)")
        ->type_name("HOST:PORT");
    app.add_option("--web-config", webConfig_,
                   "YAML file of TLS (tls_server_config) and users (basic_auth_users, bcrypt "
                   "hashes) for every page, in the format Prometheus exporters share")
        ->type_name("FILE");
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

    // Read, and the server bound, before the first request goes out: a bad web configuration,
    // a taken port or a bad address sends nothing.
    exporter::WebConfig web;
    if (!webConfig_.empty()) {
      auto loaded = exporter::LoadWebConfig(webConfig_, &error);
      if (!loaded) throw CliError(kExitUsage, "--web-config: " + error);
      web = std::move(*loaded);
    }
    const bool tls = web.tls.has_value();
    lines::LineLog log(session.Err(), "k5861-cli: ");
    lines::LineEngine engine(std::move(configs), ServiceEngineOptions(session, log));
    exporter::MetricsServer server;
    server.SetWebConfig(std::move(web));
    server.SetStatusPage([&engine] {
      return exporter::StatusPage(engine.Snapshot(), lines::SteadyClock::now(), K5861_VERSION);
    });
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
      const std::string url = (tls ? "https://" : "http://") + std::string(v6 ? "[" : "") +
                              address->host + (v6 ? "]" : "") + ":" +
                              std::to_string(server.Port()) + "/metrics";
      session.Err() << "k5861-cli: "
                    << (exporter::IsLoopback(address->host)
                            ? Say("serving %1", {url})
                            : Say("serving %1 (open to other machines)", {url}))
                    << std::endl;
    }
    engine.Start();
    ServeLines(session, lines_, engine, log, {});
    server.Stop();
    engine.Stop();
    return kExitDone;
  }

 private:
  std::string listen_;
  std::string webConfig_;
  LineOptions lines_;
};

const bool kRegistered = RegisterCommand(
    {"export", "Poll lines without end and serve the readings to Prometheus at /metrics", 90,
     [] { return std::make_unique<ExportCommand>(); }});

}  // namespace
}  // namespace k5861::cli
