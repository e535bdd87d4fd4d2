// The exposition text of the lines: what an instrument that failed, never answered or answers
// shows, the status register bit by bit, escaping, and promtool's verdict on the whole text.
#include "export/metrics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace k5861::exporter {
namespace {

bool Has(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

lines::LineState TwoInstruments() {
  lines::LineState line;
  line.name = "hall \"1\"";
  line.port = "/dev/odd\\name";
  line.portOpen = true;
  line.portOpens = 2;
  line.traffic.requests = 10;
  line.traffic.portLost = 1;
  line.traffic.strays = 3;
  line.traffic.droppedBytes = 25;
  lines::InstrumentState voltmeter;
  voltmeter.address = 7;
  voltmeter.kind = 'U';
  voltmeter.version = 3;
  voltmeter.model = "MV5861/TV5861";
  voltmeter.readings = KindReadings('U');
  voltmeter.readings[0].value = 229.5;  // U
  voltmeter.readings[1].value.reset();  // Kн: its item failed
  voltmeter.readings[2].value = 180.0;  // Umin
  voltmeter.status = 0x8005;
  voltmeter.userText = "Щит\n7";
  voltmeter.up = true;
  voltmeter.cycles = 4;
  voltmeter.failedLastCycle = {"Kн"};
  voltmeter.lastCycleDuration = std::chrono::milliseconds(1500);
  lines::InstrumentState silent;
  silent.address = 9;
  silent.absentTimeouts = 6;
  line.instruments = {voltmeter, silent};
  return line;
}

TEST(Metrics, EachInstrumentShowsWhatItsLastExchangesSaid) {
  const std::string text = MetricsText({TwoInstruments()}, lines::SteadyClock::now(), {}, "1.2.3");
  const std::string line = "line=\"hall \\\"1\\\"\",port=\"/dev/odd\\\\name\"";
  const std::string voltmeter = line + ",address=\"7\"";
  const std::string reading = voltmeter + ",kind=\"U\"";
  const char* present[] = {
      "k5861_build_info{version=\"1.2.3\"} 1",
      "k5861_port_open{LINE} 1",
      "k5861_port_opens_total{LINE} 2",
      "k5861_port_lost_total{LINE} 1",
      "k5861_stray_replies_total{LINE} 3",
      "k5861_dropped_bytes_total{LINE} 25",
      "k5861_absent_timeouts_total{LINE,address=\"7\"} 0",
      "k5861_absent_timeouts_total{LINE,address=\"9\"} 6",
      "k5861_instrument_up{LINE,address=\"7\"} 1",
      "k5861_instrument_up{LINE,address=\"9\"} 0",
      "k5861_instrument_info{LINE,address=\"7\",kind=\"U\",model=\"MV5861/TV5861\",firmware=\"3\","
      "text=\"Щит\\n7\"} 1",
      "k5861_voltage_volts{READING} 229.5",
      "k5861_setpoint_volts{READING,limit=\"min\"} 180",
      "k5861_status_register{READING} 32773",
      "k5861_status_bit{READING,bit=\"0\"} 1",
      "k5861_status_bit{READING,bit=\"1\"} 0",
      "k5861_status_bit{READING,bit=\"2\"} 1",
      "k5861_status_bit{READING,bit=\"15\"} 1",
      "k5861_status_bit{READING,bit=\"14\"} 0",
      "k5861_poll_cycles_total{LINE,address=\"7\"} 4",
      "k5861_poll_cycles_total{LINE,address=\"9\"} 0",
      "k5861_poll_cycle_duration_seconds{LINE,address=\"7\"} 1.5",
      "k5861_poll_failed_items{LINE,address=\"7\"} 1",
  };
  for (std::string expected : present) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"LINE", line}, {"READING", reading}})
      for (auto at = expected.find(key); at != std::string::npos; at = expected.find(key))
        expected.replace(at, key.size(), value);
    EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
  }
  // The failed ratio, the silent instrument's identity and everything of a cycle it never had
  // are absent, not zero.
  EXPECT_EQ(text.find("k5861_transformer_multiplier"), std::string::npos) << text;
  EXPECT_EQ(text.find("k5861_instrument_info{" + line + ",address=\"9\""), std::string::npos);
  EXPECT_EQ(text.find("k5861_poll_failed_items{" + line + ",address=\"9\""), std::string::npos);
  EXPECT_EQ(text.find("k5861_last_good_reply_age_seconds"), std::string::npos);
  EXPECT_EQ(text.find("process_"), std::string::npos);  // none told
}

TEST(Metrics, TransformerRatiosAreMultipliersByTransformer) {
  lines::LineState line;
  line.name = line.port = "/dev/ttyUSB0";
  lines::InstrumentState wattmeter;
  wattmeter.address = 1;
  wattmeter.kind = 'P';
  wattmeter.readings = KindReadings('P');
  for (Reading& reading : wattmeter.readings) {
    if (reading.field == Field::Ku) reading.value = 100;
    if (reading.field == Field::Ki) reading.value = 5;
  }
  line.instruments = {wattmeter};
  const std::string text = MetricsText({line}, lines::SteadyClock::now(), {}, "1");
  const std::string labels = "line=\"/dev/ttyUSB0\",port=\"/dev/ttyUSB0\",address=\"1\",kind=\"P\"";
  EXPECT_TRUE(Has(text, "k5861_transformer_multiplier{" + labels + ",transformer=\"voltage\"} 100"))
      << text;
  EXPECT_TRUE(Has(text, "k5861_transformer_multiplier{" + labels + ",transformer=\"current\"} 5"))
      << text;
  EXPECT_EQ(text.find("_ratio"), std::string::npos);
}

TEST(Metrics, ANamedInstrumentCarriesItsNameOnEverySeriesOfItsOwn) {
  lines::LineState line = TwoInstruments();
  line.instruments[0].name = "boiler \"2\"";
  const std::string text = MetricsText({line}, lines::SteadyClock::now(), {}, "1");
  const std::string named = ",address=\"7\",instrument=\"boiler \\\"2\\\"\"";
  // Every series of the named instrument has the label; none of the unnamed one or of the line.
  int withName = 0;
  std::istringstream lines(text);
  for (std::string sample; std::getline(lines, sample);) {
    if (sample.empty() || sample[0] == '#') continue;
    const bool hasLabel = sample.find("instrument=") != std::string::npos;
    if (sample.find("address=\"7\"") != std::string::npos) {
      EXPECT_NE(sample.find(named), std::string::npos) << sample;
      ++withName;
    } else {
      EXPECT_FALSE(hasLabel) << sample;
    }
  }
  // up, info, 2 readings, the status register and its 16 bits, cycles, absent time-outs,
  // duration, failed items.
  EXPECT_EQ(withName, 25) << text;
}

TEST(Metrics, TheProcessMetricsAreThoseOfThisProcess) {
  const ProcessStats stats = ReadProcessStats();
  ASSERT_TRUE(stats.residentBytes && stats.cpuSeconds && stats.openFds && stats.startTimeSeconds);
  EXPECT_GT(*stats.residentBytes, 1e6);
  EXPECT_GE(*stats.openFds, 3);  // stdin, stdout, stderr at least
  const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
  EXPECT_LE(*stats.startTimeSeconds, now + 1);
  EXPECT_GT(*stats.startTimeSeconds, now - 3600);  // this test program started within the hour
}

TEST(Metrics, PromtoolFindsNothingToSayOfTheText) {
  lines::LineState second = TwoInstruments();
  second.name = "hall-2";
  second.portOpen = false;
  second.instruments[0].lastGoodReply = lines::SteadyClock::now();
  second.instruments[0].name = "Щит 7 \"boiler\"";
  const std::string text = MetricsText({TwoInstruments(), second}, lines::SteadyClock::now(),
                                       ReadProcessStats(), "1.2.3");
  const auto path = std::filesystem::temp_directory_path() /
                    ("k5861-metrics-" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(path);
    out << text;
  }
  const std::string command = "promtool check metrics < '" + path.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
  const int status = pclose(pipe);
  std::filesystem::remove(path);
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said, "") << text;
}

}  // namespace
}  // namespace k5861::exporter
