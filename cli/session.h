// What every subcommand of k5861-cli shares: the common options, the streams, the output format,
// the link to the line and the progress display.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/output.h"
#include "link/exchange.h"

namespace k5861::cli {

// The options every subcommand takes.
struct CommonOptions {
  std::string port;           // a device path, a /dev/serial/by-id name, or COMn
  int baud = 2400;            // one of the nine rates
  int address = 0;            // 0..255
  bool addressGiven = false;  // --address was on the command line
  std::string format;         // "table", "csv", "jsonl"; empty: table on a terminal, csv otherwise
  bool quiet = false;         // no progress, no notes on stderr (errors still go there)
  bool trace = false;         // every request and reply on stderr, as the traffic monitor shows it
  bool force = false;         // writes go on past the plausibility checks
  bool rawText = false;       // the user text as its 32 stored characters, padding included
  std::string lang;           // "ru", "en"; empty: from the locale
};

// Where the program writes, and whether a person is watching.
struct Streams {
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal = false;
  bool errIsTerminal = false;
};

class Session {
 public:
  // `hooks` are what the link starts from (tests note the write pause in place of waiting it).
  Session(CommonOptions options, Streams streams, LinkHooks hooks = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const CommonOptions& Options() const { return options_; }
  std::uint8_t Address() const { return static_cast<std::uint8_t>(options_.address); }
  int Baud() const { return baud_; }
  std::ostream& Out() { return streams_.out; }
  std::ostream& Err() { return streams_.err; }
  bool Quiet() const { return options_.quiet; }
  bool ErrIsTerminal() const { return streams_.errIsTerminal; }

  // A writer of rows in the chosen format (table on a terminal, csv otherwise).
  std::unique_ptr<RowWriter> Writer();

  // The link on the chosen port, opened at `baud` (0: the --baud rate). A link opened at another
  // rate is closed and opened again. Throws CliError(kExitUsage) without --port and
  // CliError(kExitPortFailed) with the open's own message when the port cannot be opened.
  Link& OpenLink(int baud = 0);
  // The link as it is (nullptr before OpenLink).
  Link* CurrentLink() { return link_.get(); }
  const Link* CurrentLink() const { return link_.get(); }
  // Told of every request and reply of the link, from now on (a log, counters); beside it,
  // with --trace, each one goes to stderr as the monitor shows it.
  void ObserveTraffic(std::function<void(const TrafficEvent&)> observer);

  // The port to open: --port, a /dev/serial/by-id name taken as that path.
  std::string PortPath() const;

  // A session like this one (options, streams, the link's hooks) on `port` at `baud`: a line of
  // a file. Its link is its own.
  std::unique_ptr<Session> OnLine(const std::string& port, int baud) const;

 private:
  CommonOptions options_;
  Streams streams_;
  int baud_ = 0;
  std::unique_ptr<Link> link_;
  LinkHooks hooks_;
  std::function<void(const TrafficEvent&)> observer_;
  std::function<void(const TrafficEvent&)> tracer_;
};

// Set by Ctrl+C (SIGINT) and SIGTERM once the program has asked for it: long subcommands
// (poll, scan, export) end after the exchange in progress.
bool InterruptRequested();
void ClearInterrupt();
// The handler PrepareSignals installs for both signals: notes the request (signal-safe).
void NoteInterrupt(int signal);
// Installs the handlers of Ctrl+C and SIGTERM, and lets a write to a closed pipe fail with EPIPE
// in place of killing the program.
void PrepareSignals();
// Set by SIGHUP once a service has asked for it (AcceptReloadSignal): read the configuration
// file again. TakeReloadRequest clears it.
bool ReloadRequested();
bool TakeReloadRequest();
void NoteReloadRequest(int signal);
// From now on SIGHUP asks for a reload (NoteReloadRequest) in place of ending the program, as
// systemd's ExecReload convention has it. A no-op where there is no such signal.
void AcceptReloadSignal();
// Waits until Ctrl+C or SIGTERM (true, at once), a reload request (false, at once) or until
// `limit` has passed (false). Commands that run without end wait here between their reports, so
// that a stop ends them without delay.
bool WaitForInterrupt(std::chrono::milliseconds limit);
// True when the stream's file descriptor (1 or 2) is a terminal.
bool IsTerminal(int fd);
// The device path of a stable port name: "usb-FTDI_..." found in /dev/serial/by-id is given as
// that path; anything else is returned unchanged.
std::string ResolvePortName(const std::string& name);

}  // namespace k5861::cli
