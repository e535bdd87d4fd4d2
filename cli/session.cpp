#include "cli/session.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "cli/exit_codes.h"
#include "cli/language.h"
#include "link/baud.h"
#include "link/precise_timing.h"
#include "traffic/traffic_words.h"

namespace k5861::cli {

namespace {
std::atomic<bool> interrupted{false};
std::atomic<bool> reloadRequested{false};
}  // namespace

bool InterruptRequested() { return interrupted; }
void ClearInterrupt() { interrupted = false; }
void NoteInterrupt(int) { interrupted = true; }
bool ReloadRequested() { return reloadRequested; }
bool TakeReloadRequest() { return reloadRequested.exchange(false); }
void NoteReloadRequest(int) { reloadRequested = true; }

Session::Session(CommonOptions options, Streams streams, LinkHooks hooks)
    : options_(std::move(options)),
      streams_(streams),
      baud_(options_.baud),
      hooks_(std::move(hooks)) {
  if (!options_.trace) return;
  // One line a request or reply on stderr, timed from the start of the run, as the monitor
  // writes it; a reply is decoded against the request it answers.
  auto recorder = std::make_shared<TrafficRecorder>();
  const auto start = std::chrono::steady_clock::now();
  tracer_ = [this, recorder, start](const TrafficEvent& event) {
    const auto record = recorder->Record(event, std::chrono::steady_clock::now() - start);
    streams_.err << MonitorText(record) << '\n';
    streams_.err.flush();
  };
}

Session::~Session() = default;

std::unique_ptr<RowWriter> Session::Writer() {
  Format format = streams_.outIsTerminal ? Format::Table : Format::Csv;
  if (!options_.format.empty())
    if (const auto chosen = ParseFormat(options_.format)) format = *chosen;
  return MakeRowWriter(format, streams_.out);
}

std::string Session::PortPath() const { return ResolvePortName(options_.port); }

std::unique_ptr<Session> Session::OnLine(const std::string& port, int baud) const {
  CommonOptions options = options_;
  options.port = port;
  options.baud = baud;
  return std::make_unique<Session>(std::move(options), streams_, hooks_);
}

void Session::ObserveTraffic(std::function<void(const TrafficEvent&)> observer) {
  observer_ = std::move(observer);  // the link's traffic hook tells it from now on
}

Link& Session::OpenLink(int baud) {
  if (options_.port.empty())
    throw CliError(kExitUsage, Say("no port given: --port PATH (k5861-cli ports lists them)"));
  const int wanted = baud > 0 ? baud : options_.baud;
  if (link_ && link_->PortOpen() && wanted == baud_) return *link_;
  if (link_) link_->ClosePort();
  baud_ = wanted;
  if (!link_) {
    LinkHooks hooks = hooks_;
    const std::string path = PortPath();
    hooks.portName = [path] { return path; };
    hooks.baudRate = [this] { return baud_; };
    hooks.traffic = [this, first = hooks_.traffic](const TrafficEvent& event) {
      if (first) first(event);
      if (observer_) observer_(event);
      if (tracer_) tracer_(event);
    };
    link_ = std::make_unique<Link>(std::move(hooks));
  }
  // Every wait of the link (the poll's ticks, the exchange's waits, the time-outs) ends as close
  // to its deadline as the system allows.
  RequestPreciseWakeups();
  try {
    link_->OpenPort();
  } catch (const OperatorError& error) {
    throw CliError(kExitPortFailed, error.what());
  }
  return *link_;
}

}  // namespace k5861::cli
