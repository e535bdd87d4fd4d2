/*
 * Builds the status page as one string, from the top down: StatusPage writes the head and style,
 * Line adds a section for each line, and Instrument adds a table row for each instrument. The
 * helpers append to the caller's string, so the order of the calls is the order of the markup.
 * Text from outside the code passes through HtmlEscaped on its way in, either in Cell or directly
 * in the headings. One time point is handed all the way down, so the ages on a page are measured
 * against the same instant.
 */
#include "export/status_page.h"

#include <cstdio>

#include "link/kinds.h"
#include "link/texts.h"

namespace k5861::exporter {
namespace {

// Seconds with one decimal: "0.4", "12.0".
std::string Seconds(double seconds) {
  // One decimal fits easily for ages and percentages; snprintf would cut a longer number short but
  // still end the text.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// A reading as the window shows its number: three decimals.
std::string Value(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// What stands in a cell that has no value.
constexpr const char* kNone = "—";

// Unavailable, Held and Lost all read as closed; what tells them apart is portError, put in
// parentheses when there is one.
std::string PortText(const lines::LineState& line) {
  switch (line.portStatus) {
    case lines::PortStatus::Open:
      return SayText("open");
    case lines::PortStatus::NotOpenedYet:
      return SayText("not opened yet");
    case lines::PortStatus::Unavailable:
    case lines::PortStatus::Held:
    case lines::PortStatus::Lost:
      break;
  }
  return line.portError.empty() ? SayText("closed") : SayText("closed (%1)", {line.portError});
}

// Escapes `text` itself, so callers pass it plain: text escaped beforehand would show its
// references literally. `tag` is written as it is and must be a literal from the code.
void Cell(std::string& out, std::string_view text, const char* tag = "td") {
  out += "<";
  out += tag;
  out += ">";
  out += HtmlEscaped(text);
  out += "</";
  out += tag;
  out += ">";
}

void Row(std::string& out, std::initializer_list<std::string> cells, const char* tag = "td") {
  out += "<tr>";
  for (const std::string& cell : cells) Cell(out, cell, tag);
  out += "</tr>\n";
}

// The order of the cells is fixed from two sides: the heading row in Line names the columns, and
// the page's style colours the sixth cell, the up or down state. A column added before it must
// move both.
void Instrument(std::string& out, const lines::InstrumentState& instrument,
                lines::SteadyClock::time_point now) {
  // A kind without a letter gets the dash in its cell.
  const std::optional<char> letter = KindLetter(instrument.kind);
  // Needs `now` from the same steady clock as lastGoodReply. The age is shown for an instrument
  // that is down too; the dash means that no good reply is recorded.
  const std::string age =
      instrument.lastGoodReply
          ? Seconds(std::chrono::duration<double>(now - *instrument.lastGoodReply).count())
          : std::string(kNone);
  // The measurements of the kind: a value only while the instrument is up and the item's last
  // exchange was good; never one kept from before.
  std::string readings;
  for (const Reading& reading : instrument.readings) {
    // Relies on the measurement fields being numbered below kMeasurementFieldCount; readings of
    // other fields are left off the page.
    if (static_cast<int>(reading.field) >= kMeasurementFieldCount) continue;
    // The separator goes before each reading but the first, which gives "a = 1.500 V, b = —".
    if (!readings.empty()) readings += ", ";
    readings += reading.name + " = ";
    if (instrument.up && reading.value)
      readings += Value(*reading.value) + " " + std::string(reading.unit);
    else
      readings += kNone;
  }
  out += instrument.up ? "<tr class=\"up\">" : "<tr class=\"down\">";
  Cell(out, std::to_string(instrument.address));
  Cell(out, letter ? std::string(1, *letter) : std::string(kNone));
  Cell(out, instrument.model.empty() ? std::string(kNone) : instrument.model);
  Cell(out, instrument.name);
  Cell(out, instrument.userText.value_or(""));
  Cell(out, instrument.up ? SayText("up") : SayText("down"));
  Cell(out, age);
  Cell(out, readings.empty() ? std::string(kNone) : readings);
  out += "</tr>\n";
}

void Line(std::string& out, const lines::LineState& line, lines::SteadyClock::time_point now) {
  out += "<section>\n<h2>" + HtmlEscaped(line.name) + "</h2>\n<table class=\"line\">\n";
  Row(out, {SayText("port"), line.port}, "td");
  Row(out, {SayText("state"), PortText(line)});
  Row(out, {SayText("rate"), SayText("%1 baud", {std::to_string(line.baud)})});
  const TrafficCounts& t = line.traffic;
  Row(out, {SayText("requests"), std::to_string(t.requests)});
  Row(out, {SayText("good replies"), std::to_string(t.goodReplies)});
  Row(out, {SayText("time-outs"), std::to_string(t.timeOuts)});
  Row(out, {SayText("bad checksums"), std::to_string(t.badChecksums)});
  Row(out, {SayText("short replies"), std::to_string(t.shortReplies)});
  Row(out, {SayText("strays"), std::to_string(t.strays)});
  // Seconds is used here only for its format of one decimal: 2.345 gives "2.3 %".
  Row(out, {SayText("replies lost"), Seconds(t.LostPercent()) + " %"});
  out += "</table>\n<table class=\"instruments\">\n";
  Row(out,
      {SayText("address"), SayText("kind"), SayText("model"), SayText("name"), SayText("text"),
       SayText("state"), SayText("last good reply, s ago"), SayText("readings")},
      "th");
  for (const lines::InstrumentState& instrument : line.instruments)
    Instrument(out, instrument, now);
  out += "</table>\n</section>\n";
}

}  // namespace

// Works in a single pass over the input, so the ampersand of a reference just written is not
// escaped again. The bytes of a multi-byte UTF-8 character never equal one of the five characters
// and go through unchanged.
std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  // Only a lower bound: the string grows when something is escaped.
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string StatusPage(const std::vector<lines::LineState>& lines,
                       lines::SteadyClock::time_point now, std::string_view version) {
  // The page reloads itself every 10 seconds through the meta element, which needs no script.
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"10\">\n<title>k5861</title>\n"
      "<style>\n"
      "body{font-family:sans-serif;margin:1.5em;color:#222}\n"
      "table{border-collapse:collapse;margin:0.5em 0 1.5em}\n"
      "td,th{border:1px solid #bbb;padding:0.25em 0.6em;text-align:left;vertical-align:top}\n"
      "th{background:#eee}\n"
      "tr.up td:nth-child(6){color:#060}\n"
      "tr.down td{color:#888}\n"
      "tr.down td:nth-child(6){color:#a00;font-weight:bold}\n"
      "</style>\n</head>\n<body>\n";
  out += "<h1>k5861 " + HtmlEscaped(version) + "</h1>\n";
  out += "<p><a href=\"/metrics\">/metrics</a></p>\n";
  for (const lines::LineState& line : lines) Line(out, line, now);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace k5861::exporter
