/*
 * Turns a snapshot of the lines and of the process into one Prometheus text page. MetricsText
 * walks the lines twice, first for their ports and traffic, then for their instruments, and hands
 * each sample to one Exposition, which gathers samples by family name; the text is put together at
 * the end. The helpers before it choose the family and the labels of a reading from its field and
 * the instrument's kind. A value that is absent gives no sample, rather than a zero.
 */
#include "export/metrics.h"

#include <string_view>

#include "link/frame.h"
#include "link/kinds.h"
#include "readings/csv.h"

namespace k5861::exporter {
namespace {

struct FamilyInfo {
  std::string name;
  std::string help;
};

// The family of a reading: measurements by their quantity, the ratios and the setpoints by
// field; the quantity of each is in the kind table. The transformer ratios are multipliers (100,
// 5), not fractions of one: Prometheus keeps the suffix _ratio for 0..1.
FamilyInfo FamilyOf(const Reading& reading, std::uint8_t kind) {
  struct Quantity {
    char letter;
    std::string_view quantity, suffix, words;
  };
  // Looked up by the quantity letter of the kind table; the suffix is the base unit that ends the
  // family's name.
  static constexpr Quantity kQuantities[] = {
      {'I', "current", "amperes", "Current"},
      {'U', "voltage", "volts", "Voltage"},
      {'F', "frequency", "hertz", "Frequency"},
      {'P', "active_power", "watts", "Active power"},
      {'Q', "reactive_power", "vars", "Reactive power"},
  };
  // Tested before the quantity lookup, so both ratios share one family whatever the kind table
  // says of them; the transformer label tells them apart.
  if (reading.field == Field::Ku || reading.field == Field::Ki)
    return {"k5861_transformer_multiplier",
            "Transformer ratio set in the instrument (primary over secondary), by transformer."};
  const std::optional<ReadingMeaning> meaning = MeaningOf(kind, reading.field);
  for (const Quantity& q : kQuantities) {
    if (!meaning || meaning->quantity != q.letter) continue;
    // Setpoints are named by unit alone: for quantity I, Min and Max both go to
    // k5861_setpoint_amperes, while a measured current goes to k5861_current_amperes.
    if (reading.field == Field::Min || reading.field == Field::Max)
      return {"k5861_setpoint_" + std::string(q.suffix),
              "Setpoint of the instrument (limit min or max), " + std::string(q.suffix) + "."};
    return {"k5861_" + std::string(q.quantity) + "_" + std::string(q.suffix),
            std::string(q.words) + " measured by the instrument, " + std::string(q.suffix) + "."};
  }
  // Reached when the kind table has no meaning for the field, or gives a letter that is not in
  // kQuantities.
  return {"k5861_reading", "Reading of the instrument."};
}

// The phase label of a three-phase reading, from its item in the kind table; empty for a
// single-channel kind.
std::string_view PhaseOf(const Reading& reading, std::uint8_t kind) {
  if (!IsThreePhase(kind)) return {};
  const std::optional<ReadingMeaning> meaning = MeaningOf(kind, reading.field);
  // A field without a meaning is treated as kNoPhase and takes the default branch, so its sample
  // gets no phase label.
  switch (meaning ? meaning->phase : kNoPhase) {
    case kPhaseA:
      return "a";
    case kPhaseB:
      return "b";
    case kPhaseC:
      return "c";
    case kPhaseTotal:
      return "total";
    default:
      return {};
  }
}

struct Family {
  FamilyInfo info;
  std::string type;
  // Kept without the family's name, which Text puts in front of each.
  std::vector<std::string> samples;  // "{labels} value"
};

// Collects samples in whatever order they come and writes them grouped. The text format wants all
// samples of a family together under one HELP and one TYPE line, while the callers go instrument
// by instrument and so return to the same family many times.
class Exposition {
 public:
  void Add(const FamilyInfo& info, std::string_view type, const std::string& labels,
           const std::string& value) {
    // Families are matched by name alone: the help and type given with the first sample stand, and
    // those of later calls are ignored. The search is linear, and families keep the order in which
    // they first appeared.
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
      // A sample `{line="a"} 1` of k5861_port_open becomes `k5861_port_open{line="a"} 1`. With
      // empty labels the sample begins with the space, which still parts name and value.
      for (const std::string& sample : family.samples) text += family.info.name + sample + "\n";
    }
    return text;
  }

 private:
  std::vector<Family> families_;
};

std::string Count(std::uint64_t value) { return std::to_string(value); }
std::string Label(std::string_view name, const std::string& value) {
  return std::string(name) + "=\"" + LabelValue(value) + "\"";
}
// The kind label: the letter, or empty for a kind byte without a printable one.
std::string KindLabel(std::uint8_t kind) {
  const std::optional<char> letter = KindLetter(kind);
  return letter ? std::string(1, *letter) : std::string();
}

// Takes the labels with their braces already on, unlike AddInstrument, which gets them bare
// because it appends more.
void AddTraffic(Exposition& out, const lines::LineState& line, const std::string& labels) {
  const TrafficCounts& t = line.traffic;
  out.Add({"k5861_requests_total", "Requests written to the line."}, "counter", labels,
          Count(t.requests));
  out.Add({"k5861_good_replies_total", "Replies read whole with a good checksum."}, "counter",
          labels, Count(t.goodReplies));
  out.Add({"k5861_timeouts_total", "Replies that did not come."}, "counter", labels,
          Count(t.timeOuts));
  out.Add({"k5861_checksum_errors_total", "Replies with a wrong checksum."}, "counter", labels,
          Count(t.badChecksums));
  out.Add({"k5861_short_replies_total", "Replies that came short."}, "counter", labels,
          Count(t.shortReplies));
  out.Add(
      {"k5861_port_lost_total", "Replies lost to a failed port (adapter pulled out, I/O error)."},
      "counter", labels, Count(t.portLost));
  out.Add({"k5861_stray_replies_total",
           "Replies refused as another instrument's (they did not repeat the request's address "
           "and command)."},
          "counter", labels, Count(t.strays));
  out.Add({"k5861_dropped_bytes_total",
           "Bytes dropped while the line settled after a failed read (late or broken replies)."},
          "counter", labels, Count(t.droppedBytes));
}

// Builds the labels in steps: line and port, then address and name, then the kind for readings and
// status. Braces are put on only in each Add call, so every step can still be extended.
void AddInstrument(Exposition& out, const lines::InstrumentState& instrument,
                   const std::string& lineLabels, lines::SteadyClock::time_point now) {
  std::string labels = lineLabels + "," + Label("address", std::to_string(instrument.address));
  // An unnamed instrument has no such label (Prometheus holds an empty label for an absent one).
  if (!instrument.name.empty()) labels += "," + Label("instrument", instrument.name);
  out.Add({"k5861_instrument_up",
           "1 when the instrument's last cycle (or identification) got good replies, 0 otherwise."},
          "gauge", "{" + labels + "}", instrument.up ? "1" : "0");
  // Kind 0 stands for an instrument not yet identified, which has no model or firmware to show.
  if (instrument.kind != 0) {
    std::string info = labels + "," + Label("kind", KindLabel(instrument.kind)) + "," +
                       Label("model", instrument.model) + "," +
                       Label("firmware", std::to_string(instrument.version));
    if (instrument.userText) info += "," + Label("text", *instrument.userText);
    out.Add({"k5861_instrument_info", "The instrument's identity and user text (value 1)."},
            "gauge", "{" + info + "}", "1");
  }
  const std::string reading = labels + "," + Label("kind", KindLabel(instrument.kind));
  for (const Reading& value : instrument.readings) {
    // A reading without a value is left out, so its series ends instead of repeating an old
    // number.
    if (!value.value) continue;
    std::string extra;
    if (const auto phase = PhaseOf(value, instrument.kind); !phase.empty())
      extra += "," + Label("phase", std::string(phase));
    // Min and Max of one quantity share a family; without this label they would be two samples
    // with the same name and labels, which Prometheus does not accept.
    if (value.field == Field::Min) extra += ",limit=\"min\"";
    if (value.field == Field::Max) extra += ",limit=\"max\"";
    if (value.field == Field::Ku) extra += ",transformer=\"voltage\"";
    if (value.field == Field::Ki) extra += ",transformer=\"current\"";
    out.Add(FamilyOf(value, instrument.kind), "gauge", "{" + reading + extra + "}",
            NumberText(*value.value));
  }
  if (instrument.status) {
    out.Add({"k5861_status_register", "Status register of the instrument (16 bits)."}, "gauge",
            "{" + reading + "}", std::to_string(*instrument.status));
    // Bit 0 is the lowest: a register of 5 gives 1 for bits 0 and 2 and 0 for the other fourteen.
    for (int bit = 0; bit < 16; ++bit)
      out.Add({"k5861_status_bit", "One bit of the status register (label bit 0..15), 0 or 1."},
              "gauge", "{" + reading + ",bit=\"" + std::to_string(bit) + "\"}",
              ((*instrument.status >> bit) & 1) != 0 ? "1" : "0");
  }
  out.Add({"k5861_poll_cycles_total", "Completed poll cycles of the instrument."}, "counter",
          "{" + labels + "}", Count(instrument.cycles));
  out.Add({"k5861_absent_timeouts_total",
           "Identifications not answered while the instrument was down (never answered, or given "
           "up): not counted in k5861_timeouts_total."},
          "counter", "{" + labels + "}", Count(instrument.absentTimeouts));
  if (instrument.lastCycleDuration)
    out.Add({"k5861_poll_cycle_duration_seconds", "Duration of the instrument's last poll cycle."},
            "gauge", "{" + labels + "}", NumberText(instrument.lastCycleDuration->count()));
  // Before the first completed cycle there is no last one, and a 0 here would read as a cycle
  // without failures.
  if (instrument.cycles > 0)
    out.Add({"k5861_poll_failed_items",
             "Items (readings, the user text) that failed in the last cycle."},
            "gauge", "{" + labels + "}", Count(instrument.failedLastCycle.size()));
  // All ages on a page are taken against the same `now`, passed in by the caller, so they can be
  // compared with each other. The clock is the steady one, so setting the system time does not
  // shift them.
  if (instrument.lastGoodReply)
    out.Add(
        {"k5861_last_good_reply_age_seconds", "Seconds since the instrument's last good reply."},
        "gauge", "{" + labels + "}",
        NumberText(std::chrono::duration<double>(now - *instrument.lastGoodReply).count()));
}

void AddProcess(Exposition& out, const ProcessStats& process) {
  const auto add = [&out](const char* name, const char* help, const char* type,
                          const std::optional<double>& value) {
    // What the system did not tell is skipped. These samples carry no labels, since they describe
    // the whole process.
    if (value) out.Add({name, help}, type, "", NumberText(*value));
  };
  add("process_cpu_seconds_total", "Total user and system CPU time spent in seconds.", "counter",
      process.cpuSeconds);
  add("process_resident_memory_bytes", "Resident memory size in bytes.", "gauge",
      process.residentBytes);
  add("process_virtual_memory_bytes", "Virtual memory size in bytes.", "gauge",
      process.virtualBytes);
  add("process_open_fds", "Number of open file descriptors.", "gauge", process.openFds);
  add("process_max_fds", "Maximum number of open file descriptors.", "gauge", process.maxFds);
  add("process_start_time_seconds", "Start time of the process since unix epoch in seconds.",
      "gauge", process.startTimeSeconds);
}

}  // namespace

std::string LabelValue(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

std::string MetricsText(const std::vector<lines::LineState>& lines,
                        lines::SteadyClock::time_point now, const ProcessStats& process,
                        std::string_view version) {
  Exposition out;
  out.Add({"k5861_build_info", "The exporter's version (value 1)."}, "gauge",
          "{" + Label("version", std::string(version)) + "}", "1");
  for (const lines::LineState& line : lines) {
    // Both loops build the same line and port labels, so a line's own series and those of its
    // instruments can be joined on them.
    const std::string labels = Label("line", line.name) + "," + Label("port", line.port);
    out.Add({"k5861_port_open", "1 while the line's port is open, 0 while it is missing or lost."},
            "gauge", "{" + labels + "}", line.portOpen ? "1" : "0");
    out.Add(
        {"k5861_port_opens_total", "Good opens of the line's port: the first and every reopen."},
        "counter", "{" + labels + "}", Count(line.portOpens));
    AddTraffic(out, line, "{" + labels + "}");
  }
  // A second pass over the lines, so that the families of ports and traffic come before those of
  // the instruments.
  for (const lines::LineState& line : lines) {
    const std::string labels = Label("line", line.name) + "," + Label("port", line.port);
    for (const lines::InstrumentState& instrument : line.instruments)
      AddInstrument(out, instrument, labels, now);
  }
  AddProcess(out, process);
  return out.Text();
}

}  // namespace k5861::exporter
