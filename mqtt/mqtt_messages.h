// What the MQTT output says, as plain values: its topics, the JSON of an instrument's state, and
// Home Assistant's discovery messages for a line and an instrument. No connection here: the
// publisher (mqtt/publisher.h) sends these.
//
// Topics, under the topic prefix P (default "k5861"):
//   P/status                       "online" / "offline" (retained; the broker's last will says
//                                  "offline" when the service goes without a word)
//   P/LINE/state                   the line's port: JSON {"port", "baud", "open", "status"}
//   P/LINE/ADDRESS/availability    "online" / "offline" (retained): the instrument's `up`
//   P/LINE/ADDRESS/state           the instrument's JSON (StatePayload), after every cycle
// LINE is the line's name made topic-safe (TopicSegment), ADDRESS the instrument's address in
// decimal. Discovery (retained, under the discovery prefix D):
//   D/binary_sensor/ID_LINE/port/config          the line: a device with its port's connectivity
//   D/sensor/ID_LINE_ADDRESS/READING/config      a sensor per reading of the instrument
// ID is the topic prefix with its '/' made '_'; READING the readings log's ASCII name ("Ua",
// "Kn", "Pmax").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_state.h"

namespace k5861::mqtt {

// `name` as one topic level and one discovery id: ASCII letters, digits, '-' and '_' kept, every
// run of other characters (/ + # space, non-ASCII) made one '_', none at either end; empty when
// nothing is left.
std::string TopicSegment(std::string_view name);

// The topic level of each line of `lines`, in order: TopicSegment of its name, "line" and its
// number when that is empty, and "_2", "_3" ... added to one that an earlier line has already.
std::vector<std::string> LineSegments(const std::vector<lines::LineState>& lines);

// Home Assistant's unit and device class of a measurement.
struct SensorKind {
  std::string_view unit;         // "A", "V", "Hz", "W", "var"; empty for a ratio
  std::string_view deviceClass;  // "current" ... "reactive_power"; empty for none
  bool measurement = false;      // a measurement (state_class measurement); a setting when false
};
// What reading `field` of kind `kind` is; none for a field the kind does not read.
std::optional<SensorKind> SensorKindOf(std::uint8_t kind, Field field);

class Topics {
 public:
  explicit Topics(std::string prefix, std::string discoveryPrefix = {});

  std::string Service() const { return prefix_ + "/status"; }
  std::string LineState(const std::string& line) const { return prefix_ + "/" + line + "/state"; }
  std::string Availability(const std::string& line, std::uint8_t address) const;
  std::string State(const std::string& line, std::uint8_t address) const;
  // Home Assistant's announcements ("online" when it starts): D/status. Empty without discovery.
  std::string DiscoveryStatus() const;
  // The ids of a line's and an instrument's devices (and of their entities' unique ids).
  std::string LineId(const std::string& line) const { return id_ + "_" + line; }
  std::string InstrumentId(const std::string& line, std::uint8_t address) const;

  const std::string& DiscoveryPrefix() const { return discoveryPrefix_; }

 private:
  std::string prefix_, discoveryPrefix_, id_;
};

// The instrument's state as JSON: every reading under its ASCII name, a number or null (its
// item failed, or not read yet), "address", "name" (null when none), "kind" (the letter),
// "model", "firmware" (null before the identification), "up", "status" (the status register as
// a number, null when unknown), "text" (the user text, null when not read whole), "age" (seconds
// since the last good reply at `now`, null before one), "cycles".
std::string StatePayload(const lines::InstrumentState& instrument,
                         lines::SteadyClock::time_point now);

// The line's port as JSON: {"port", "baud", "open", "status"} ("open", "not_opened", "unavailable",
// "held", "lost").
std::string LineStatePayload(const lines::LineState& line);

struct Message {
  std::string topic;
  std::string payload;
};

// The discovery config of the line's device (a connectivity sensor of its port).
Message LineDiscovery(const Topics& topics, const lines::LineState& line,
                      const std::string& segment);

// The discovery configs of an identified instrument: a sensor per reading of its kind, in poll
// order; none before the identification.
std::vector<Message> InstrumentDiscovery(const Topics& topics, const std::string& segment,
                                         const lines::InstrumentState& instrument);

}  // namespace k5861::mqtt
