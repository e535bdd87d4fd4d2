// What the services' log tells of their lines: an event is a value (its kind and its
// arguments), said once in the run's language when it is written, never text parsed back.
// The same log serves every long-running output (the Prometheus exporter, the Modbus gateway,
// the MQTT publisher, which tells of its broker here too).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace k5861::lines {

enum class LineEventKind {
  PortOpened,       // baud
  PortUnavailable,  // the port cannot be opened: reason; tried again
  PortHeld,         // another program holds the port: holder "name (PID n)"; tried again
  PortLost,         // the open port failed (adapter pulled out): reason; tried again
  Answers,          // an instrument answers its identification: kind, model, version
  Silent,           // an instrument that answered stopped answering: given up
  NeverAnswered,    // a configured address that never answered, given up (once)
  BadChecksums,     // an instrument's replies all had bad checksums: given up
  KindChanged,      // a confirmed identification names another kind or version (a warning)
  StraysRefused,    // replies that were another instrument's: count, from
  ConfigReloaded,   // the file was read again and its lines taken: path
  ConfigRejected,   // the file read again is not valid: path, reason; the old lines kept
  ClientRefused,    // a client outside the gateway's allow list: its address in reason, count
                    // the refusals since its last line (at most a line a minute an address)
  MqttConnected,    // the MQTT output is connected to its broker: path (the broker's URL)
  MqttLost,         // its connection was lost: path, reason; again after count seconds
  MqttRefused,      // no connection (refused, unreachable): path, reason; again after count s
};

struct LineEvent {
  LineEventKind kind = LineEventKind::PortOpened;
  std::string line;  // the line's name (the port when it has none); empty for the file's events
  std::string port;
  int baud = 0;
  std::optional<std::uint8_t> address;  // the instrument's events
  std::string instrument;               // its configured name, if any
  // Answers, KindChanged: the identity (KindChanged: the new one; the old in previous*).
  std::uint8_t kindLetter = 0;
  std::string model;
  std::uint8_t version = 0;
  std::uint8_t previousKind = 0;
  std::string previousModel;
  std::uint8_t previousVersion = 0;
  std::string reason;       // a port's reason, a holder, a file's path and its errors
  std::string path;         // ConfigReloaded, ConfigRejected; the Mqtt events: the broker
  std::uint64_t count = 0;  // StraysRefused, ClientRefused; MqttLost, MqttRefused: seconds to
                            // the next try
  std::optional<int> from;  // StraysRefused: the address the last stray named
};

// True for the events that say something is wrong with what the line carries (a kind changed,
// another instrument's replies, bad checksums, a configuration refused): written as warnings.
bool IsWarning(LineEventKind kind);

// The event as one line of the log, in the run's language (without a program prefix).
std::string SayLineEvent(const LineEvent& event);

// Where the engine and the service layer tell their events; called from the lines' threads.
using LineEventSink = std::function<void(const LineEvent&)>;

// Writes events to a stream, one line each, prefixed (the journal's line under systemd), the
// warnings marked "warning: ". Safe to call from several threads at once.
class LineLog {
 public:
  LineLog(std::ostream& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}
  void Write(const LineEvent& event);
  LineEventSink Sink() {
    return [this](const LineEvent& event) { Write(event); };
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::string prefix_;
};

}  // namespace k5861::lines
