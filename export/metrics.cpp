#include "export/metrics.h"

#include <string_view>
#include <vector>

#include "readings/csv.h"

namespace k5861::exporter {
namespace {

struct FamilyInfo {
  std::string name;
  std::string help;
};

// The family of a reading: measurements by their unit, the ratios and the setpoints by field.
FamilyInfo FamilyOf(const Reading& reading) {
  struct Unit {
    std::string_view unit, quantity, suffix, words;
  };
  static constexpr Unit kUnits[] = {
      {"A", "current", "amperes", "Current"},
      {"V", "voltage", "volts", "Voltage"},
      {"Hz", "frequency", "hertz", "Frequency"},
      {"Wt", "active_power", "watts", "Active power"},
      {"war", "reactive_power", "vars", "Reactive power"},
  };
  if (reading.field == Field::Ku)
    return {"k5861_voltage_transformer_ratio", "Voltage transformer ratio set in the instrument."};
  if (reading.field == Field::Ki)
    return {"k5861_current_transformer_ratio", "Current transformer ratio set in the instrument."};
  for (const Unit& unit : kUnits) {
    if (reading.unit != unit.unit) continue;
    if (reading.field == Field::Min || reading.field == Field::Max)
      return {"k5861_setpoint_" + std::string(unit.suffix),
              "Setpoint of the instrument (limit min or max), " + std::string(unit.suffix) + "."};
    return {"k5861_" + std::string(unit.quantity) + "_" + std::string(unit.suffix),
            std::string(unit.words) + " measured by the instrument, " + std::string(unit.suffix) +
                "."};
  }
  return {"k5861_reading", "Reading of the instrument."};
}

// The phase label of a three-phase reading; empty for a single-channel kind.
std::string_view PhaseOf(const Reading& reading, std::uint8_t kind) {
  if (!IsThreePhase(kind)) return {};
  switch (reading.field) {
    case Field::Ia: case Field::Ua: case Field::Pa: case Field::Qa: return "a";
    case Field::Ib: case Field::Ub: case Field::Pb: case Field::Qb: return "b";
    case Field::Ic: case Field::Uc: case Field::Pc: case Field::Qc: return "c";
    case Field::P: case Field::Q: return "total";
    default: return {};
  }
}

struct Family {
  FamilyInfo info;
  std::string type;
  std::vector<std::string> samples;  // "{labels} value"
};

class Exposition {
 public:
  void Add(const FamilyInfo& info, std::string_view type, const std::string& labels,
           const std::string& value) {
    for (Family& family : families_)
      if (family.info.name == info.name) {
        family.samples.push_back(labels + " " + value);
        return;
      }
    families_.push_back({info, std::string(type), {labels + " " + value}});
  }
  std::string Text() const {
    std::string text;
    for (const Family& family : families_) {
      text += "# HELP " + family.info.name + " " + family.info.help + "\n";
      text += "# TYPE " + family.info.name + " " + family.type + "\n";
      for (const std::string& sample : family.samples) text += family.info.name + sample + "\n";
    }
    return text;
  }

 private:
  std::vector<Family> families_;
};

std::string Count(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::string LabelValue(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '"') escaped += "\\\"";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

std::string MetricsText(const ExportSnapshot& snapshot, SteadyClock::time_point now) {
  const std::string port = "port=\"" + LabelValue(snapshot.port) + "\"";
  const std::string instrument = port + ",address=\"" + std::to_string(snapshot.address) +
                                 "\",kind=\"" +
                                 LabelValue(std::string(1, static_cast<char>(snapshot.kind))) + "\"";
  Exposition out;
  if (snapshot.record) {
    for (const Reading& reading : snapshot.record->readings) {
      if (!reading.value) continue;
      std::string labels = instrument;
      if (const auto phase = PhaseOf(reading, snapshot.kind); !phase.empty())
        labels += ",phase=\"" + std::string(phase) + "\"";
      if (reading.field == Field::Min) labels += ",limit=\"min\"";
      if (reading.field == Field::Max) labels += ",limit=\"max\"";
      out.Add(FamilyOf(reading), "gauge", "{" + labels + "}", NumberText(*reading.value));
    }
    if (snapshot.record->status)
      out.Add({"k5861_status_register", "Status register of the instrument (16 bits)."}, "gauge",
              "{" + instrument + "}", std::to_string(*snapshot.record->status));
  }
  if (snapshot.lastGoodReply)
    out.Add({"k5861_last_good_reply_age_seconds", "Seconds since the last good reply of the poll."},
            "gauge", "{" + instrument + "}",
            NumberText(std::chrono::duration<double>(now - *snapshot.lastGoodReply).count()));
  out.Add({"k5861_poll_cycles_total", "Completed poll cycles."}, "counter",
          "{" + instrument + "}", Count(snapshot.cycles));
  const TrafficCounts& t = snapshot.traffic;
  const std::string portLabels = "{" + port + "}";
  out.Add({"k5861_requests_total", "Requests written to the line."}, "counter", portLabels,
          Count(t.requests));
  out.Add({"k5861_good_replies_total", "Replies read whole with a good checksum."}, "counter",
          portLabels, Count(t.goodReplies));
  out.Add({"k5861_timeouts_total", "Replies that did not come."}, "counter", portLabels,
          Count(t.timeOuts));
  out.Add({"k5861_checksum_errors_total", "Replies with a wrong checksum."}, "counter",
          portLabels, Count(t.badChecksums));
  out.Add({"k5861_short_replies_total", "Replies that came short."}, "counter", portLabels,
          Count(t.shortReplies));
  out.Add({"k5861_port_lost_total", "Times the port failed (adapter pulled out, I/O error)."},
          "counter", portLabels, Count(t.portLost));
  return out.Text();
}

ExportState::ExportState(std::string port, std::uint8_t address, std::uint8_t kind) {
  snapshot_.port = std::move(port);
  snapshot_.address = address;
  snapshot_.kind = kind;
}

void ExportState::SetKind(std::uint8_t kind) {
  std::lock_guard lock(mutex_);
  snapshot_.kind = kind;
}

void ExportState::Record(const CycleRecord& record) {
  std::lock_guard lock(mutex_);
  snapshot_.record = record;
  ++snapshot_.cycles;
}

void ExportState::Traffic(const TrafficEvent& event) {
  std::lock_guard lock(mutex_);
  counters_.Count(event);
  snapshot_.traffic = counters_.Total();
  if (event.kind == TrafficEvent::Kind::Reply) snapshot_.lastGoodReply = SteadyClock::now();
}

ExportSnapshot ExportState::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

}  // namespace k5861::exporter
