// The status page rendered from a snapshot made here: what a line and its instruments show, that
// texts from the file or an instrument cannot break out of their cell, and that an instrument
// that is down (or an item whose exchange failed) shows no value at all.
#include "export/status_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/kinds.h"
#include "readings/cycle_record.h"

namespace k5861::exporter {
namespace {

using namespace std::chrono_literals;

// A voltmeter at `address` with its reading Ua (the first of its kind) at `volts`.
lines::InstrumentState Voltmeter(std::uint8_t address, std::optional<double> volts, bool up) {
  lines::InstrumentState instrument;
  instrument.address = address;
  instrument.kind = 'U';
  instrument.version = 1;
  instrument.model = "MV5861";
  instrument.readings = KindReadings('U');
  for (Reading& reading : instrument.readings)
    if (reading.field == Field::Ua) reading.value = volts;
  instrument.up = up;
  return instrument;
}

struct Snapshot {
  lines::SteadyClock::time_point now = lines::SteadyClock::time_point() + 1h;
  std::vector<lines::LineState> lines;
  Snapshot() {
    lines::LineState line;
    line.name = "hall <b>A</b>";
    line.port = "/dev/ttyUSB0";
    line.baud = 19200;
    line.portOpen = true;
    line.portStatus = lines::PortStatus::Open;
    line.traffic.requests = 1234;
    line.traffic.goodReplies = 1230;
    line.traffic.timeOuts = 4;
    auto up = Voltmeter(3, 230.5, true);
    up.name = "<script>alert('x')</script>";
    up.userText = "Feeder \"7\" & <co>";
    up.lastGoodReply = now - 1500ms;
    line.instruments.push_back(up);
    // Down, yet its last value still in the snapshot: not shown.
    auto down = Voltmeter(40, 117.25, false);
    down.lastGoodReply = now - 95s;
    line.instruments.push_back(down);
    // Up with its reading failed in the last exchange.
    line.instruments.push_back(Voltmeter(41, std::nullopt, true));
    lines.push_back(line);

    lines::LineState closed;
    closed.name = "/dev/ttyUSB1";
    closed.port = "/dev/ttyUSB1";
    closed.portStatus = lines::PortStatus::Held;
    closed.portError = "held by other-program (PID 77)";
    lines::InstrumentState never;
    never.address = 9;
    closed.instruments.push_back(never);
    lines.push_back(closed);
  }
};

TEST(StatusPage, ShowsEachLineAndInstrument) {
  const Snapshot snapshot;
  const std::string page = StatusPage(snapshot.lines, snapshot.now, "1.2.3");
  for (const std::string expected : {
           "<meta charset=\"utf-8\">",
           "<a href=\"/metrics\">/metrics</a>",
           "<h1>k5861 1.2.3</h1>",
           "<td>/dev/ttyUSB0</td>",
           "<td>open</td>",
           "<td>19200 baud</td>",
           "<td>requests</td><td>1234</td>",
           "<td>time-outs</td><td>4</td>",
           "<td>replies lost</td><td>0.3 %</td>",
           "<tr class=\"up\"><td>3</td><td>U</td><td>MV5861</td>",
           "<td>up</td><td>1.5</td><td>U = 230.500 V</td>",
           "<tr class=\"down\"><td>40</td>",
           "<td>down</td><td>95.0</td><td>U = —</td>",
           "<tr class=\"up\"><td>41</td>",
           "<td>closed (held by other-program (PID 77))</td>",
           "<tr class=\"down\"><td>9</td><td>—</td><td>—</td><td></td><td></td><td>down</td>"
           "<td>—</td><td>—</td>",
       })
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
}

TEST(StatusPage, ADownInstrumentOrAFailedItemShowsNoValue) {
  const Snapshot snapshot;
  const std::string page = StatusPage(snapshot.lines, snapshot.now, "1");
  EXPECT_EQ(page.find("117.25"), std::string::npos);  // the down voltmeter's last value
  const auto failed = page.find("<tr class=\"up\"><td>41</td>");
  ASSERT_NE(failed, std::string::npos);
  const std::string row = page.substr(failed, page.find("</tr>", failed) - failed);
  EXPECT_NE(row.find("<td>U = —</td>"), std::string::npos) << row;
}

TEST(StatusPage, TextsFromTheFileOrAnInstrumentAreEscaped) {
  const Snapshot snapshot;
  const std::string page = StatusPage(snapshot.lines, snapshot.now, "<1>");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<co>"), std::string::npos);
  EXPECT_EQ(page.find("<1>"), std::string::npos);
  for (const std::string expected : {
           "<h2>hall &lt;b&gt;A&lt;/b&gt;</h2>",
           "<td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</td>",
           "<td>Feeder &quot;7&quot; &amp; &lt;co&gt;</td>",
       })
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
}

TEST(HtmlEscaped, EachSpecialCharacterAndNothingElse) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"plain текст 5", "plain текст 5"},
      {"a&b", "a&amp;b"},
      {"<>", "&lt;&gt;"},
      {"\"'", "&quot;&#39;"},
      {"&amp;", "&amp;amp;"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlEscaped(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace k5861::exporter
