// The exporter watched by a real Prometheus (Debian's), both on the loopback, scraped every
// 200 ms: two simulated lines (instruments of different kinds at 19200 baud, fast; an ammeter at
// 9600 baud, paced). Through Prometheus's HTTP API: the readings are the simulator's; an
// instrument made silent is down with its readings gone without holding up the others, and
// comes back; a line that vanishes is shown closed and is reopened with its counters moving; an
// exporter that ends is a target down; every expression of the alert rules and of the Grafana
// dashboard returns data in the phase it is meant for.
//
// Each test exports to a target of its own of one Prometheus (see support/prometheus_server.h:
// CTest starts it for the run, a test run alone starts its own) and reads only its own series.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "sim/line_simulator.h"
#include "support/child_process.h"
#include "support/port_link.h"
#include "support/prometheus_server.h"
#include "support/sim_line.h"

namespace k5861::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kMonitoring = fs::path(K5861_SOURCE_DIR) / "packaging" / "monitoring";

// Every rule of the rules file, with the test in which it must return data.
const std::map<std::string, std::string> kRuleShownIn = {
    {"K5861ExporterDown", "ReadingsDashboardAndAnExporterThatEnds"},
    {"K5861InstrumentDown", "ASilentInstrumentAndLostRepliesLeaveTheOthersPolled"},
    {"K5861RepliesLost", "ASilentInstrumentAndLostRepliesLeaveTheOthersPolled"},
    {"k5861_line:replies_lost:ratio_rate5m", "ASilentInstrumentAndLostRepliesLeaveTheOthersPolled"},
    {"K5861PortClosed", "AVanishedLineIsShownClosedAndReopened"},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

sim::Instrument Known(char kind, std::uint8_t address, double value) {
  auto instrument = sim::Instrument::Make(kind, address, 2);
  for (auto& [key, reading] : instrument.readings) reading = value;
  instrument.params = {40.0, 0.5, 1000.0};
  return instrument;
}

// What `command` prints on stdout and stderr.
std::string ReadCommand(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

struct Sample {
  std::map<std::string, std::string> labels;
  double value = 0;
};

class PrometheusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"prometheus", "promtool", "timeout"})
      ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
          << tool << " is missing: install Debian's prometheus";
    if (FindPrometheus(K5861_PROMETHEUS_DIR, server_)) return;
    std::string error;
    ownServer_ = StartPrometheus(
        fs::temp_directory_path() / ("k5861-prometheus-" + std::to_string(::getpid())),
        kMonitoring / "k5861-rules.yml", server_, error);
    ASSERT_TRUE(ownServer_) << error;
  }
  static void TearDownTestSuite() {
    if (ownServer_) StopPrometheus(server_);
    ownServer_ = false;
  }
  void TearDown() override { exporter_.reset(); }

  // Starts the exporter on the `target`th port Prometheus scrapes, with `lines` ([[line]] tables);
  // with `serve`, the plant service serving Modbus TCP as well (on `modbusPort_`).
  void Export(int target, const std::string& lines, bool serve = false) {
    ASSERT_EQ(server_.targets.size(), static_cast<std::size_t>(PrometheusServer::kTargets));
    const int port = server_.targets.at(target);
    instance_ = "127.0.0.1:" + std::to_string(port);
    dir_ = std::make_unique<TempDir>();
    const fs::path config = dir_->path / "plant.toml";
    if (serve)
      std::ofstream(config) << "[prometheus]\nlisten = \"" << instance_ << "\"\n"
                            << "[modbus]\nlisten = \"127.0.0.1:0\"\n"
                            << lines;
    else
      std::ofstream(config) << "listen = \"" << instance_ << "\"\n" << lines;
    exporter_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{K5861_CLI_PATH, serve ? "serve" : "export", "--config",
                                 config.string()},
        "prometheus-export");
    ASSERT_EQ(exporter_->WaitForNumber(R"(serving http://127\.0\.0\.1:(\d+)/metrics)"), port)
        << exporter_->Said();
    if (serve) {
      modbusPort_ = exporter_->WaitForNumber(R"(serving Modbus TCP on 127\.0\.0\.1:(\d+))");
      ASSERT_GT(modbusPort_, 0) << exporter_->Said();
    }
  }

  // An instant query; the samples of this test's target (and those that name no target), none
  // when the query failed.
  std::vector<Sample> Query(const std::string& expr) {
    httplib::Client client("127.0.0.1", server_.port);
    const auto response =
        client.Get("/api/v1/query", httplib::Params{{"query", expr}}, httplib::Headers{});
    std::vector<Sample> samples;
    if (!response || response->status != 200) return samples;
    const Json body = Json::parse(response->body, nullptr, false);
    if (body.is_discarded() || body.value("status", "") != "success") return samples;
    for (const Json& item : body["data"]["result"]) {
      Sample sample;
      for (const auto& [name, value] : item["metric"].items()) sample.labels[name] = value;
      if (const auto at = sample.labels.find("instance");
          at != sample.labels.end() && at->second != instance_)
        continue;
      sample.value = std::stod(item["value"][1].get<std::string>());
      samples.push_back(sample);
    }
    return samples;
  }
  // Queries until `holds` is true of the result, at most `limit`; the last result.
  std::vector<Sample> WaitFor(const std::string& expr,
                              const std::function<bool(const std::vector<Sample>&)>& holds,
                              std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<Sample> samples = Query(expr);
    while (!holds(samples) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      samples = Query(expr);
    }
    return samples;
  }
  // The one value of `expr`, waited for until it is `expected`.
  double WaitValue(const std::string& expr, double expected, std::chrono::seconds limit = 20s) {
    const auto samples = WaitFor(
        expr, [expected](const auto& s) { return s.size() == 1 && s[0].value == expected; }, limit);
    return samples.size() == 1 ? samples[0].value : -1e300;
  }
  // Every expression of the rules file, as the loaded Prometheus reports it.
  std::map<std::string, std::string> RuleQueries() {
    httplib::Client client("127.0.0.1", server_.port);
    std::map<std::string, std::string> queries;
    for (int i = 0; i < 1000 && queries.empty(); ++i) {
      if (const auto response = client.Get("/api/v1/rules"); response && response->status == 200) {
        const Json body = Json::parse(response->body, nullptr, false);
        if (!body.is_discarded())
          for (const Json& group : body["data"]["groups"])
            for (const Json& rule : group["rules"]) queries[rule["name"]] = rule["query"];
      }
      if (queries.empty()) std::this_thread::sleep_for(20ms);
    }
    return queries;
  }
  // Notes which rules return data for this test's target now.
  void EvaluateRules() {
    if (rules_.empty()) rules_ = RuleQueries();
    for (const auto& [name, query] : rules_)
      if (!Query(query).empty()) gave_.insert(name);
  }
  // Each rule this test is for returned data at one of its EvaluateRules.
  void ExpectItsRulesGaveData() {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_FALSE(rules_.empty()) << "the rules were not loaded";
    for (const auto& [name, shownIn] : kRuleShownIn)
      if (shownIn == test) {
        EXPECT_EQ(gave_.count(name), 1u) << name << " never returned data: " << rules_[name];
      }
  }

  struct TempDir {
    fs::path path =
        fs::temp_directory_path() /
        ("k5861-prometheus-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made_));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    static inline int made_ = 0;
  };

  static inline PrometheusServer server_;
  static inline bool ownServer_ = false;
  std::string instance_;
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ChildProcess> exporter_;
  int modbusPort_ = 0;
  std::map<std::string, std::string> rules_;
  std::set<std::string> gave_;
};

std::string Line(const std::string& name, const std::string& port, int baud, bool fast,
                 const std::string& addresses) {
  return "[[line]]\nname = \"" + name + "\"\nport = \"" + port +
         "\"\nbaud = " + std::to_string(baud) + (fast ? "\nfast = true" : "") + "\naddresses = [" +
         addresses + "]\n";
}

TEST_F(PrometheusTest, ReadingsDashboardAndAnExporterThatEnds) {
  ASSERT_EQ(std::system(("promtool check config '" + (kMonitoring / "prometheus.yml").string() +
                         "' >/dev/null")
                            .c_str()),
            0);
  // The rules Prometheus loaded are the ones the tests here hold to, each in one of them.
  std::set<std::string> names;
  for (const auto& [name, query] : RuleQueries()) names.insert(name);
  std::set<std::string> held;
  for (const auto& [name, shownIn] : kRuleShownIn) held.insert(name);
  EXPECT_EQ(names, held);
  std::set<std::string> tests;
  const auto* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
  for (int i = 0; i < suite->total_test_count(); ++i) tests.insert(suite->GetTestInfo(i)->name());
  for (const auto& [name, shownIn] : kRuleShownIn)
    EXPECT_EQ(tests.count(shownIn), 1u) << name << " is held to by no test: " << shownIn;

  sim::LineSimulator lineA;
  ASSERT_TRUE(
      StartSimLine(lineA, {Known('P', 1, 1.5), Known('U', 2, 230.5), Known('F', 3, 50.25)}, 8));
  sim::LineSimulator lineB;
  ASSERT_TRUE(StartSimLine(lineB, {Known('I', 5, 4.75)}, 7));
  // The plant service: the same poll read by Prometheus and by Debian's mbpoll over Modbus TCP.
  Export(0,
         Line("a", lineA.DevicePath(), 19200, true, "1, 2, 3") +
             Line("b", lineB.DevicePath(), 9600, false, "5"),
         true);

  // Every instrument up, its readings the simulator's.
  const auto up = WaitFor("k5861_instrument_up == 1", [](const auto& s) { return s.size() == 4; });
  ASSERT_EQ(up.size(), 4u) << exporter_->Said() << ReadText(server_.dir / "prometheus.log");
  struct Expect {
    std::string expr;
    double value;
  };
  const Expect readings[] = {
      {"k5861_current_amperes{line=\"a\",address=\"1\",phase=\"b\"}", 1.5},
      {"k5861_active_power_watts{line=\"a\",address=\"1\",phase=\"total\"}", 1.5},
      {"k5861_transformer_multiplier{line=\"a\",address=\"1\",transformer=\"current\"}", 0.5},
      {"k5861_voltage_volts{line=\"a\",address=\"2\"}", 230.5},
      {"k5861_setpoint_volts{line=\"a\",address=\"2\",limit=\"max\"}", 1000},
      {"k5861_frequency_hertz{line=\"a\",address=\"3\"}", 50.25},
      {"k5861_current_amperes{line=\"b\",address=\"5\"}", 4.75},
      {"k5861_status_bit{line=\"b\",address=\"5\",bit=\"3\"}", 0},
  };
  for (const Expect& expect : readings)
    EXPECT_EQ(WaitValue(expect.expr, expect.value), expect.value) << expect.expr;
  EXPECT_EQ(
      Query("k5861_instrument_info{line=\"a\",address=\"2\",kind=\"U\",firmware=\"2\"}").size(),
      1u);
  for (const auto& [unit, value] : {std::pair{2, 230.5}, std::pair{5, 4.75}}) {
    const std::string read = ReadCommand("mbpoll -m tcp -a " + std::to_string(unit) +
                                         " -t 3:float -B -0 -r 0 -c 1 -1 -p " +
                                         std::to_string(modbusPort_) + " 127.0.0.1");
    const auto at = read.find("[0]:");
    ASSERT_NE(at, std::string::npos) << read;
    EXPECT_DOUBLE_EQ(std::stod(read.substr(at + 4)), value) << read;
  }

  // The dashboard's expressions, with Grafana's variables as "this target and every line".
  std::map<std::string, std::string> panels;
  const Json dashboard = Json::parse(ReadText(kMonitoring / "k5861-dashboard.json"));
  for (const Json& panel : dashboard["panels"])
    for (const Json& target : panel["targets"]) {
      std::string expr = target["expr"];
      for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
               {"$__rate_interval", "1m"}, {"$instance", instance_}, {"$line", ".*"}})
        for (auto at = expr.find(from); at != std::string::npos; at = expr.find(from))
          expr.replace(at, from.size(), to);
      panels[panel["title"].get<std::string>() + " " + target["refId"].get<std::string>()] = expr;
    }
  ASSERT_GE(panels.size(), 8u);
  for (const auto& [name, expr] : panels)
    EXPECT_FALSE(WaitFor(expr, [](const auto& s) { return !s.empty(); }).empty())
        << name << ": " << expr;

  // The exporter ends: its target is down.
  EXPECT_EQ(exporter_->Stop(), 0) << exporter_->Said();
  EXPECT_EQ(WaitValue("up{job=\"k5861\"}", 0), 0);
  EvaluateRules();
  ExpectItsRulesGaveData();
}

TEST_F(PrometheusTest, ASilentInstrumentAndLostRepliesLeaveTheOthersPolled) {
  sim::LineSimulator lineA;
  ASSERT_TRUE(StartSimLine(lineA, {Known('U', 2, 230.5), Known('F', 3, 50.25)}, 8));
  sim::LineSimulator lineB;
  ASSERT_TRUE(StartSimLine(lineB, {Known('I', 5, 4.75)}, 7));
  Export(1, Line("a", lineA.DevicePath(), 19200, true, "2, 3") +
                Line("b", lineB.DevicePath(), 9600, false, "5"));
  ASSERT_EQ(WaitValue("k5861_voltage_volts{line=\"a\",address=\"2\"}", 230.5), 230.5)
      << exporter_->Said() << ReadText(server_.dir / "prometheus.log");
  ASSERT_EQ(WaitValue("k5861_current_amperes{line=\"b\"}", 4.75), 4.75) << exporter_->Said();

  // The voltmeter falls silent; every reply of the ammeter has a bad checksum.
  lineA.AddFault({.fault = sim::Fault::Silent, .address = 2, .count = -1});
  lineB.AddFault({.fault = sim::Fault::BadChecksum, .address = 5, .count = -1});
  EXPECT_EQ(WaitValue("k5861_instrument_up{line=\"a\",address=\"2\"}", 0), 0);
  const double cycles = Query("k5861_poll_cycles_total{line=\"a\",address=\"3\"}").at(0).value;
  // In the same scrape as its down state, nothing of it is left.
  EXPECT_TRUE(Query("k5861_voltage_volts{line=\"a\",address=\"2\"} and on() "
                    "k5861_instrument_up{line=\"a\",address=\"2\"} == 0")
                  .empty());
  EXPECT_TRUE(Query("k5861_voltage_volts{line=\"a\",address=\"2\"}").empty());
  EXPECT_TRUE(Query("k5861_status_register{line=\"a\",address=\"2\"}").empty());
  // The failed readings of the ammeter are gone while it still answers, up as it answered.
  WaitFor("k5861_current_amperes{line=\"b\"}", [](const auto& s) { return s.empty(); });
  EXPECT_TRUE(Query("k5861_current_amperes{line=\"b\"}").empty());
  WaitFor("k5861_line:replies_lost:ratio_rate5m{line=\"b\"} > 0.05",
          [](const auto& s) { return !s.empty(); });
  EvaluateRules();

  // The others of line a are not held up by the silent voltmeter: the frequency meter's cycles
  // go on (and the voltmeter's turns too, or it could not come back below).
  EXPECT_GT(WaitFor("k5861_poll_cycles_total{line=\"a\",address=\"3\"}",
                    [cycles](const auto& s) { return s.size() == 1 && s[0].value > cycles; })
                .at(0)
                .value,
            cycles);
  // Both answer again.
  lineA.ClearFaults();
  lineB.ClearFaults();
  EXPECT_EQ(WaitValue("k5861_instrument_up{line=\"a\",address=\"2\"}", 1), 1);
  EXPECT_EQ(WaitValue("k5861_voltage_volts{line=\"a\",address=\"2\"}", 230.5), 230.5);
  EXPECT_EQ(WaitValue("k5861_current_amperes{line=\"b\"}", 4.75), 4.75);
  ExpectItsRulesGaveData();
}

TEST_F(PrometheusTest, AVanishedLineIsShownClosedAndReopened) {
  sim::LineSimulator lineA;
  ASSERT_TRUE(StartSimLine(lineA, {Known('U', 2, 230.5)}, 8));
  auto lineB = std::make_unique<sim::LineSimulator>();
  ASSERT_TRUE(StartSimLine(*lineB, {Known('I', 5, 4.75)}, 7));
  PortLink portB("prometheus-line-b");
  portB.PointTo(lineB->DevicePath());
  Export(2, Line("a", lineA.DevicePath(), 19200, true, "2") +
                Line("b", portB.Path(), 9600, false, "5"));
  ASSERT_EQ(WaitValue("k5861_current_amperes{line=\"b\"}", 4.75), 4.75)
      << exporter_->Said() << ReadText(server_.dir / "prometheus.log");

  // The line's adapter is pulled out: shown closed, its instrument down, the other line open.
  const double requestsBefore = Query("k5861_requests_total{line=\"b\"}").at(0).value;
  lineB.reset();
  EXPECT_EQ(WaitValue("k5861_port_open{line=\"b\"}", 0), 0);
  EXPECT_EQ(WaitValue("k5861_instrument_up{line=\"b\"}", 0), 0);
  EXPECT_EQ(WaitValue("k5861_port_open{line=\"a\"}", 1), 1);
  EvaluateRules();

  // It comes back under the same name.
  sim::LineSimulator lineB2;
  ASSERT_TRUE(StartSimLine(lineB2, {Known('I', 5, 6.25)}, 7));
  portB.PointTo(lineB2.DevicePath());
  EXPECT_EQ(WaitValue("k5861_port_open{line=\"b\"}", 1), 1);
  // Opened again; under load a reopening may meet the new line's terminal while it is still being
  // set up, lose it and open it once more, so at least once.
  EXPECT_GE(WaitFor("k5861_port_opens_total{line=\"b\"}",
                    [](const auto& s) { return s.size() == 1 && s[0].value >= 2; })
                .at(0)
                .value,
            2);
  EXPECT_EQ(WaitValue("k5861_current_amperes{line=\"b\"}", 6.25), 6.25);
  EXPECT_GE(Query("k5861_port_lost_total{line=\"b\"}").at(0).value, 1);
  EXPECT_GT(Query("k5861_requests_total{line=\"b\"}").at(0).value, requestsBefore);
  ExpectItsRulesGaveData();
}

}  // namespace
}  // namespace k5861::test
