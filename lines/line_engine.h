// The line engine: every configured line polled by a thread of its own, through the link and the
// poll steps the window and `k5861-cli poll` use, with what each line and instrument stands at
// kept as LineState for whoever renders it (the exporter, the Modbus gateway).
//
// A line's thread:
//   - opens the port; when it cannot, or when the port is lost (adapter pulled out, hang-up), it
//     tries again every reopen interval by the link's reconnect rules: the same path, else where
//     its /dev/serial/by-id name leads, else the port with the same USB serial number; it never
//     gives up and never ends the program;
//   - with "all", first identifies every address of the scan range at the line's rate and keeps
//     those that answer; later, one address it does not poll is tried again now and then;
//   - then polls the instruments in turn, one cycle each: identification (again after every
//     open, and whenever the instrument had been given up), then the requests, order, d0
//     leftovers and pacing of `k5861-cli poll` (one half-exchange a tick, round(110000 / baud)
//     ms apart; fast: back to back), the groups of the line's cycle plan (the monitoring cycle:
//     the measurements every cycle, the settings and the text now and then);
//   - takes a reply only as the answer to the request it follows: after a failed read the next
//     request waits for a quiet line (what comes meanwhile is dropped and counted); an
//     instrument whose identification replies repeat the request's address and command must
//     repeat them in every reply, and a reply naming another address is refused as a stray;
//   - changes an instrument's kind or version only when a second identification confirms it;
//   - clears a reading the moment its item fails; gives an instrument up after
//     kSilentReadsToGiveUp reads in a row without one byte (or a cycle of bad checksums only),
//     and then asks it again after 1, 2, 4 ... kMaxBackoffRounds rounds, its time-outs counted
//     apart (InstrumentState::absentTimeouts);
//   - tells what happens (ports, instruments, strays) to EngineOptions::events.
//
// Stop() ends every thread after the exchange in progress (its waits end at once) and joins
// them; the ports are closed. Reload() replaces the lines the same way, but a line whose port and
// rate stay keeps its open port and what it knows. Snapshot() copies the states under the
// engine's lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lines/line_events.h"
#include "lines/line_state.h"
#include "lines/lines_config.h"
#include "link/serial_port.h"

namespace k5861::lines {

// Reads in a row that bring not one byte before an instrument is given up for its turn.
inline constexpr int kSilentReadsToGiveUp = 3;
// The longest wait, in rounds of its line, before an instrument given up is asked again.
inline constexpr int kMaxBackoffRounds = 64;
// Replies refused as another instrument's are logged at most this often per instrument (with
// their count since the last such line).
inline constexpr std::chrono::seconds kStrayLogInterval{60};

struct EngineOptions {
  // Between two attempts to open a port that is missing or lost.
  std::chrono::milliseconds reopenInterval{500};
  // "all": at most one address outside the polled ones is tried again this often.
  std::chrono::milliseconds recheckInterval{5000};
  // Opens a port; the default is OpenSerialPort. Tests may put a fake here.
  std::function<std::unique_ptr<SerialPort>(const std::string&, int, const SerialTimeouts&,
                                            SerialError*)>
      openPort;
  // Told of ports, instruments and strays, from the lines' threads (LineLog writes them).
  LineEventSink events;
  // Told of every request and reply of every line, from the lines' threads (--trace).
  // The line is named as in LineState::name.
  std::function<void(const std::string& line, const TrafficEvent&)> trace;
  // Told, from the lines' threads and after the engine's lock is let go, that a line's state has
  // changed (a port, an identity, a reading, a finished cycle, the traffic): an output that
  // pushes (MQTT) takes a Snapshot() then. Must be quick; it may be called very often.
  std::function<void()> changed;
};

class LineEngine {
 public:
  explicit LineEngine(std::vector<LineConfig> lines, EngineOptions options = {});
  ~LineEngine();  // stops
  LineEngine(const LineEngine&) = delete;
  LineEngine& operator=(const LineEngine&) = delete;

  // Starts one thread a line; nothing is sent before this. A second call does nothing.
  void Start();
  // Ends every line's thread after its exchange in progress and waits for them; idempotent.
  void Stop();

  // Every line as it stands now, in the order configured.
  std::vector<LineState> Snapshot() const;

  // Replaces the lines by `lines`: every line's thread ends after its exchange in progress; a
  // new line whose port and rate are those of an old one takes over its open port, its
  // counters and the instruments it keeps (by address); the other old lines' ports are closed.
  // Then the new lines' threads start (when the engine runs). Not after Stop().
  void Reload(std::vector<LineConfig> lines);

 private:
  class Worker;
  friend class Worker;
  struct Carried;

  // The states of fresh lines, as before their first open.
  static LineState FreshState(const LineConfig& config);
  void StartWorkers(std::vector<std::unique_ptr<Carried>> carried);

  // Waits up to `duration` (or until `deadline`); false as soon as Stop() is called.
  bool WaitFor(std::chrono::steady_clock::duration duration);
  bool WaitUntil(SteadyClock::time_point deadline);
  bool Stopping() const;
  // Runs `change` on the state of line `index` under the lock.
  void Update(std::size_t index, const std::function<void(LineState&)>& change);

  std::vector<LineConfig> configs_;
  EngineOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool pausing_ = false;  // a reload is ending the lines' threads
  bool started_ = false;
  std::mutex reloadMutex_;  // one Reload (or Start, Stop) at a time
  std::vector<LineState> states_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace k5861::lines
