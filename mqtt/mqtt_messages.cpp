/*
 * Builds what the MQTT output sends, from plain state values and without a connection: topics,
 * state JSON and Home Assistant's discovery configs. LineSegments first gives the lines distinct
 * topic levels; the same segment then goes into topics and ids, so that a discovery config points
 * at the topic the values are sent to. The readings' column names tie both sides together as well:
 * they are keys in StatePayload and are read by the templates in InstrumentDiscovery, so the two
 * must change together.
 */
#include "mqtt/mqtt_messages.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "link/kinds.h"
#include "readings/csv.h"

namespace k5861::mqtt {
namespace {

using nlohmann::json;

// Plain ranges instead of isalnum: the locale has no say, and the bytes of a non-ASCII character,
// which may be negative as char, need no cast.
bool Kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The device's name in Home Assistant: the configured one, else the kind's word and the address.
std::string DeviceName(const lines::InstrumentState& instrument) {
  if (!instrument.name.empty()) return instrument.name;
  // A kind not found gives a null pointer; the device is then called "instrument" and its address,
  // such as "instrument 7".
  const KindInfo* kind = FindKind(instrument.kind);
  return (kind ? std::string(kind->word) : std::string("instrument")) + " " +
         std::to_string(instrument.address);
}

// Two topics, the service's and the instrument's own. With availability_mode "all", set where this
// is used, a sensor counts as available when both say "online".
json Availability(const Topics& topics, const std::string& instrumentTopic) {
  return json::array({{{"topic", topics.Service()}}, {{"topic", instrumentTopic}}});
}

}  // namespace

// Works byte by byte: " Hall 2 / Süd " becomes "_Hall_2_S_d_" and, with the ends cut,
// "Hall_2_S_d". An underscore in the name counts as kept and ends a run, so "a_ b" gives "a__b".
std::string TopicSegment(std::string_view name) {
  std::string segment;
  bool run = false;
  for (const char c : name) {
    if (Kept(c)) {
      segment += c;
      run = false;
    } else if (!run) {
      segment += '_';
      run = true;
    }
  }
  // Cuts underscores at both ends, including those the name had itself; a name of underscores
  // alone gives an empty segment.
  const std::size_t first = segment.find_first_not_of('_');
  if (first == std::string::npos) return {};
  return segment.substr(first, segment.find_last_not_of('_') - first + 1);
}

std::vector<std::string> LineSegments(const std::vector<lines::LineState>& lines) {
  std::vector<std::string> segments;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string segment = TopicSegment(lines[i].name);
    // Lines are counted from 1 here, so the first nameless line is "line1".
    if (segment.empty()) segment = "line" + std::to_string(i + 1);
    const std::string base = segment;
    // Tries each candidate against the segments already given, since a suffixed name may itself be
    // taken: "A", "A_2", "A" give "A", "A_2", "A_3". The result depends on the order of the lines,
    // so reordering lines of equal name swaps their topics.
    for (int n = 2; std::find(segments.begin(), segments.end(), segment) != segments.end(); ++n)
      segment = base + "_" + std::to_string(n);
    segments.push_back(segment);
  }
  return segments;
}

std::optional<SensorKind> SensorKindOf(std::uint8_t kind, Field field) {
  const std::optional<ReadingMeaning> meaning = MeaningOf(kind, field);
  if (!meaning) return std::nullopt;
  struct Quantity {
    char letter;
    std::string_view unit, deviceClass;
  };
  // The instruments' own unit words ("Wt", "war") are not the SI symbols Home Assistant takes.
  static constexpr Quantity kQuantities[] = {
      {'I', "A", "current"}, {'U', "V", "voltage"},          {'F', "Hz", "frequency"},
      {'P', "W", "power"},   {'Q', "var", "reactive_power"},
  };
  SensorKind sensor;
  // Rests on the order of the Field enum: the measurements must hold its lowest values, below
  // kMeasurementFieldCount.
  sensor.measurement = static_cast<int>(field) < kMeasurementFieldCount;
  // A quantity without an entry leaves unit and class empty, and InstrumentDiscovery then omits
  // both keys. The views point at string literals, so they outlive the call.
  for (const Quantity& q : kQuantities)
    if (q.letter == meaning->quantity) {
      sensor.unit = q.unit;
      // A setpoint is a limit the operator set, not a measurement: it keeps its unit but takes
      // no device class, so that Home Assistant does not chart it with the measured values.
      if (sensor.measurement) sensor.deviceClass = q.deviceClass;
    }
  return sensor;
}

Topics::Topics(std::string prefix, std::string discoveryPrefix)
    : prefix_(std::move(prefix)), discoveryPrefix_(std::move(discoveryPrefix)) {
  // Reads the member, as the parameter has been moved from. "plant/k5861" gives the id
  // "plant_k5861".
  id_ = TopicSegment(prefix_);
  // A prefix such as "~" passes the config's check but leaves no character for an id.
  if (id_.empty()) id_ = "k5861";
}

std::string Topics::Availability(const std::string& line, std::uint8_t address) const {
  // to_string takes the address as an int, so 7 becomes "7" and not the character with code 7.
  return prefix_ + "/" + line + "/" + std::to_string(address) + "/availability";
}

std::string Topics::State(const std::string& line, std::uint8_t address) const {
  return prefix_ + "/" + line + "/" + std::to_string(address) + "/state";
}

std::string Topics::DiscoveryStatus() const {
  // Without a discovery prefix the result must be empty, not "/status": OnConnect takes empty to
  // mean that there is nothing to subscribe to.
  return discoveryPrefix_.empty() ? std::string() : discoveryPrefix_ + "/status";
}

std::string Topics::InstrumentId(const std::string& line, std::uint8_t address) const {
  // With the prefix "k5861", line "Hall" and address 7 give "k5861_Hall_7".
  return LineId(line) + "_" + std::to_string(address);
}

std::string StatePayload(const lines::InstrumentState& instrument,
                         lines::SteadyClock::time_point now) {
  // The readings go in first and the fixed keys after them, so a fixed key would win over a
  // reading of the same name.
  json state = json::object();
  for (const Reading& reading : instrument.readings)
    state[FileColumnName(reading.name)] = reading.value ? json(*reading.value) : json(nullptr);
  state["address"] = instrument.address;
  state["name"] = instrument.name.empty() ? json(nullptr) : json(instrument.name);
  // Kind 0 means not identified yet; kind, model and firmware stay null until then, whatever the
  // fields hold.
  const bool identified = instrument.kind != 0;
  const std::optional<char> letter = KindLetter(instrument.kind);
  // Made a string first, because a bare char would be written as a number.
  state["kind"] = identified && letter ? json(std::string(1, *letter)) : json(nullptr);
  state["model"] = identified && !instrument.model.empty() ? json(instrument.model) : json(nullptr);
  state["firmware"] = identified ? json(instrument.version) : json(nullptr);
  state["up"] = instrument.up;
  state["status"] = instrument.status ? json(*instrument.status) : json(nullptr);
  state["text"] = instrument.userText ? json(*instrument.userText) : json(nullptr);
  if (instrument.lastGoodReply) {
    const double age = std::chrono::duration<double>(now - *instrument.lastGoodReply).count();
    // A reply stamped later than `now` counts as age 0. The rest is rounded to milliseconds:
    // 1.23456 becomes 1.235.
    state["age"] = std::round(std::max(age, 0.0) * 1000) / 1000;
  } else {
    state["age"] = nullptr;
  }
  state["cycles"] = instrument.cycles;
  // Text the instrument sends that is not UTF-8 is replaced rather than failing the message.
  return state.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string LineStatePayload(const lines::LineState& line) {
  struct Word {
    lines::PortStatus status;
    std::string_view word;
  };
  static constexpr Word kWords[] = {{lines::PortStatus::NotOpenedYet, "not_opened"},
                                    {lines::PortStatus::Open, "open"},
                                    {lines::PortStatus::Unavailable, "unavailable"},
                                    {lines::PortStatus::Held, "held"},
                                    {lines::PortStatus::Lost, "lost"}};
  // Stays for a port status that the table does not list; a new PortStatus needs its own entry
  // there.
  std::string_view status = "not_opened";
  for (const Word& w : kWords)
    if (w.status == line.portStatus) status = w.word;
  const json state = {
      {"port", line.port}, {"baud", line.baud}, {"open", line.portOpen}, {"status", status}};
  return state.dump(-1, ' ', false, json::error_handler_t::replace);
}

Message LineDiscovery(const Topics& topics, const lines::LineState& line,
                      const std::string& segment) {
  // InstrumentDiscovery names the same id as via_device, which hangs the instruments under their
  // line in Home Assistant.
  const std::string id = topics.LineId(segment);
  // The template turns the boolean "open" of LineStatePayload into the ON and OFF that a binary
  // sensor takes by default. Availability rests on the service alone, so a closed port shows as
  // off, not as unavailable.
  const json config = {
      {"name", "port"},
      {"unique_id", id + "_port"},
      {"device_class", "connectivity"},
      {"entity_category", "diagnostic"},
      {"state_topic", topics.LineState(segment)},
      {"value_template", "{{ 'ON' if value_json.open else 'OFF' }}"},
      {"availability", json::array({{{"topic", topics.Service()}}})},
      {"device",
       {{"identifiers", json::array({id})},
        {"name", "k5861 line " + line.name},
        {"model", "line"}}},
  };
  return {topics.DiscoveryPrefix() + "/binary_sensor/" + id + "/port/config",
          config.dump(-1, ' ', false, json::error_handler_t::replace)};
}

std::vector<Message> InstrumentDiscovery(const Topics& topics, const std::string& segment,
                                         const lines::InstrumentState& instrument) {
  std::vector<Message> messages;
  if (instrument.kind == 0) return messages;
  const std::string id = topics.InstrumentId(segment, instrument.address);
  // Repeated in each sensor's config; the common identifier is what makes Home Assistant group the
  // sensors as one device.
  const json device = {
      {"identifiers", json::array({id})},
      {"name", DeviceName(instrument)},
      {"model", instrument.model},
      {"sw_version", std::to_string(instrument.version)},
      {"via_device", topics.LineId(segment)},
  };
  for (const Reading& reading : instrument.readings) {
    const std::optional<SensorKind> kind = SensorKindOf(instrument.kind, reading.field);
    if (!kind) continue;
    // Used in the unique id, the template and the topic. A changed column name therefore makes a
    // new sensor, not a renamed one.
    const std::string name = FileColumnName(reading.name);
    json config = {
        {"name", name},
        {"unique_id", id + "_" + name},
        {"state_topic", topics.State(segment, instrument.address)},
        {"value_template", "{{ value_json." + name + " }}"},
        {"availability", Availability(topics, topics.Availability(segment, instrument.address))},
        {"availability_mode", "all"},
        {"device", device},
    };
    // Left out rather than sent empty when the quantity has no unit, as for a ratio.
    if (!kind->unit.empty()) config["unit_of_measurement"] = kind->unit;
    if (!kind->deviceClass.empty()) config["device_class"] = kind->deviceClass;
    if (kind->measurement)
      config["state_class"] = "measurement";
    else
      config["entity_category"] = "diagnostic";  // a ratio or a setpoint the instrument keeps
    // The publisher keeps these topics and later empties those that are no longer in the list.
    messages.push_back({topics.DiscoveryPrefix() + "/sensor/" + id + "/" + name + "/config",
                        config.dump(-1, ' ', false, json::error_handler_t::replace)});
  }
  return messages;
}

}  // namespace k5861::mqtt
