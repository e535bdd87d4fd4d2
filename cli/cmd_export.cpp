// k5861-cli export: polls lines without end and serves their readings, the instruments' state
// and the lines' traffic to Prometheus at /metrics.
//
// One line from the common options (--address taking a list or "all"), or several from a
// configuration file (--config). Everything is checked, and the listening socket bound, before
// anything is sent; from then on nothing on a line ends the program (a missing or lost port is
// waited for, a silent instrument is shown down): only Ctrl+C or SIGTERM do, with exit 0. SIGHUP
// reads the file again. The log on stderr is the services' one (lines/line_events.h).
#include "cli/command.h"
#include "cli/line_options.h"
#include "cli/service_run.h"

namespace k5861::cli {
namespace {

class ExportCommand : public Command {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("--listen", listen_,
                   "HOST:PORT to serve /metrics on (default 127.0.0.1:9105, or the file's listen; "
                   "another host than the loopback only when given)")
        ->type_name("HOST:PORT");
    app.add_option("--web-config", webConfig_,
                   "YAML file of TLS (tls_server_config) and users (basic_auth_users, bcrypt "
                   "hashes) for every page, in the format Prometheus exporters share (default: "
                   "the file's [prometheus] web_config)")
        ->type_name("FILE");
    AddLineOptions(app, lines_, "port, baud, addresses");
  }

  int Run(Session& session) override {
    ChosenLines chosen = LinesFromOptions(session, lines_);
    ServiceOutputs outputs;
    if (!listen_.empty()) {
      outputs.prometheus = PrometheusService{ListenAddressOf(listen_, "--listen")};
    } else if (chosen.prometheus && chosen.prometheus->listen) {
      outputs.prometheus = PrometheusService{
          ListenAddressOf(*chosen.prometheus->listen, lines_.config + ": prometheus.listen")};
    } else if (chosen.listen) {
      outputs.prometheus =
          PrometheusService{ListenAddressOf(*chosen.listen, lines_.config + ": listen")};
    } else {
      outputs.prometheus = PrometheusService{ListenAddressOf(kPrometheusListen, "--listen")};
    }
    if (!webConfig_.empty())
      outputs.prometheus->web = WebConfigOf(webConfig_, "--web-config");
    else if (chosen.prometheus)
      outputs.prometheus->web =
          WebConfigOf(chosen.prometheus->webConfig, lines_.config + ": prometheus.web_config");
    return RunService(session, lines_, std::move(chosen.lines), outputs);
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
