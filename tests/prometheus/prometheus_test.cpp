// The exporter watched by a real Prometheus (Debian's), both on the loopback: two simulated lines
// (three instruments of different kinds at 19200 baud, fast; an ammeter at 9600 baud, paced),
// scraped every 200 ms. Through Prometheus's HTTP API: the readings are the simulator's; an
// instrument made silent is down with its readings gone without holding up the others, and comes
// back; a line that vanishes (while an instrument of the other line is silent) is shown closed
// and is reopened with its counters moving; every expression of the alert rules and of the
// Grafana dashboard returns data in the phase it is meant for.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
#include "support/sim_line.h"

namespace k5861::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A free TCP port of the loopback (the system's pick for a socket closed again).
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct Sample {
  std::map<std::string, std::string> labels;
  double value = 0;
};

class PrometheusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("k5861-prometheus-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override {
    prometheus_.reset();
    exporter_.reset();
    fs::remove_all(dir_);
  }

  // An instant query; the samples, none when the query failed.
  std::vector<Sample> Query(const std::string& expr) {
    httplib::Client client("127.0.0.1", prometheusPort_);
    const auto response =
        client.Get("/api/v1/query", httplib::Params{{"query", expr}}, httplib::Headers{});
    std::vector<Sample> samples;
    if (!response || response->status != 200) return samples;
    const Json body = Json::parse(response->body, nullptr, false);
    if (body.is_discarded() || body.value("status", "") != "success") return samples;
    for (const Json& item : body["data"]["result"]) {
      Sample sample;
      for (const auto& [name, value] : item["metric"].items()) sample.labels[name] = value;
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
      std::this_thread::sleep_for(50ms);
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
    httplib::Client client("127.0.0.1", prometheusPort_);
    std::map<std::string, std::string> queries;
    for (int i = 0; i < 600 && queries.empty(); ++i) {
      if (const auto response = client.Get("/api/v1/rules"); response && response->status == 200) {
        const Json body = Json::parse(response->body, nullptr, false);
        if (!body.is_discarded())
          for (const Json& group : body["data"]["groups"])
            for (const Json& rule : group["rules"]) queries[rule["name"]] = rule["query"];
      }
      if (queries.empty()) std::this_thread::sleep_for(50ms);
    }
    return queries;
  }
  // Notes which of `queries` return data now.
  void Evaluate(const std::map<std::string, std::string>& queries, std::set<std::string>& gave) {
    for (const auto& [name, query] : queries)
      if (!Query(query).empty()) gave.insert(name);
  }

  fs::path dir_;
  int prometheusPort_ = 0;
  std::unique_ptr<ChildProcess> exporter_;
  std::unique_ptr<ChildProcess> prometheus_;
};

sim::Instrument Known(char kind, std::uint8_t address, double value) {
  auto instrument = sim::Instrument::Make(kind, address, 2);
  for (auto& [key, reading] : instrument.readings) reading = value;
  instrument.params = {40.0, 0.5, 1000.0};
  return instrument;
}

TEST_F(PrometheusTest, ScrapedLinesShowReadingsSilenceAndAVanishedPort) {
  for (const char* tool : {"prometheus", "promtool"})
    ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
        << tool << " is missing: install Debian's prometheus";
  const fs::path monitoring = fs::path(K5861_SOURCE_DIR) / "packaging" / "monitoring";

  // Prometheus first, watching the port the exporter is going to serve on: the lines and the
  // exporter start while it sets up its targets (which takes it seconds).
  prometheusPort_ = FreePort();
  int exporterPort = FreePort();
  for (int i = 0; i < 10 && exporterPort == prometheusPort_; ++i) exporterPort = FreePort();
  ASSERT_NE(exporterPort, prometheusPort_);
  std::ofstream(dir_ / "prometheus.yml")
      << "global:\n  scrape_interval: 200ms\n  scrape_timeout: 200ms\n"
      << "  evaluation_interval: 200ms\n"
      << "rule_files:\n  - " << (monitoring / "k5861-rules.yml").string() << "\n"
      << "scrape_configs:\n  - job_name: k5861\n    static_configs:\n"
      << "      - targets: [\"127.0.0.1:" << exporterPort << "\"]\n";
  prometheus_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"prometheus", "--config.file=" + (dir_ / "prometheus.yml").string(),
                               "--storage.tsdb.path=" + (dir_ / "data").string(),
                               "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort_),
                               "--log.level=warn"},
      "prometheus");
  ASSERT_EQ(std::system(("promtool check config '" + (monitoring / "prometheus.yml").string() +
                         "' >/dev/null")
                            .c_str()),
            0);

  sim::LineSimulator lineA;
  ASSERT_TRUE(
      StartSimLine(lineA, {Known('P', 1, 1.5), Known('U', 2, 230.5), Known('F', 3, 50.25)}, 8));
  auto lineB = std::make_unique<sim::LineSimulator>();
  ASSERT_TRUE(StartSimLine(*lineB, {Known('I', 5, 4.75)}, 7));
  PortLink portB("prometheus-line-b");
  portB.PointTo(lineB->DevicePath());

  const fs::path config = dir_ / "plant.toml";
  std::ofstream(config) << "listen = \"127.0.0.1:" << exporterPort << "\"\n"
                        << "[[line]]\nname = \"a\"\nport = \"" << lineA.DevicePath()
                        << "\"\nbaud = 19200\nfast = true\naddresses = [1, 2, 3]\n"
                        << "[[line]]\nname = \"b\"\nport = \"" << portB.Path()
                        << "\"\nbaud = 9600\naddresses = [5]\n";
  exporter_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{K5861_CLI_PATH, "export", "--config", config.string()},
      "prometheus-export");
  ASSERT_EQ(exporter_->WaitForNumber(R"(serving http://127\.0\.0\.1:(\d+)/metrics)"), exporterPort)
      << exporter_->Said();

  const auto queries = RuleQueries();
  ASSERT_EQ(queries.size(), 5u) << prometheus_->Said();
  std::set<std::string> gave;

  // Every instrument up, its readings the simulator's.
  const auto up = WaitFor("k5861_instrument_up == 1", [](const auto& s) { return s.size() == 4; });
  ASSERT_EQ(up.size(), 4u) << exporter_->Said() << prometheus_->Said();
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

  // The dashboard's expressions, with Grafana's variables as "every instance and line".
  std::map<std::string, std::string> panels;
  const Json dashboard = Json::parse(ReadText(monitoring / "k5861-dashboard.json"));
  for (const Json& panel : dashboard["panels"])
    for (const Json& target : panel["targets"]) {
      std::string expr = target["expr"];
      for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
               {"$__rate_interval", "1m"}, {"$instance", ".*"}, {"$line", ".*"}})
        for (auto at = expr.find(from); at != std::string::npos; at = expr.find(from))
          expr.replace(at, from.size(), to);
      panels[panel["title"].get<std::string>() + " " + target["refId"].get<std::string>()] = expr;
    }
  ASSERT_GE(panels.size(), 8u);
  for (const auto& [name, expr] : panels)
    EXPECT_FALSE(WaitFor(expr, [](const auto& s) { return !s.empty(); }).empty())
        << name << ": " << expr;

  // The voltmeter falls silent; every reply of the ammeter has a bad checksum.
  lineA.AddFault({.fault = sim::Fault::Silent, .address = 2, .count = -1});
  lineB->AddFault({.fault = sim::Fault::BadChecksum, .address = 5, .count = -1});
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
  Evaluate(queries, gave);

  // Line b's turn while the voltmeter of line a stays silent: its ammeter answers again, then
  // the line vanishes (its adapter pulled out) and comes back under the same name.
  lineB->ClearFaults();
  EXPECT_EQ(WaitValue("k5861_current_amperes{line=\"b\"}", 4.75), 4.75);
  const double requestsBefore = Query("k5861_requests_total{line=\"b\"}").at(0).value;
  lineB.reset();
  EXPECT_EQ(WaitValue("k5861_port_open{line=\"b\"}", 0), 0);
  EXPECT_EQ(WaitValue("k5861_instrument_up{line=\"b\"}", 0), 0);
  EXPECT_EQ(WaitValue("k5861_port_open{line=\"a\"}", 1), 1);
  Evaluate(queries, gave);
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

  // The others of line a are not held up by the silent voltmeter, given up or identified again
  // on each of its turns: the frequency meter's cycles go on.
  EXPECT_GT(WaitFor("k5861_poll_cycles_total{line=\"a\",address=\"3\"}",
                    [cycles](const auto& s) { return s.size() == 1 && s[0].value > cycles + 2; })
                .at(0)
                .value,
            cycles + 2);
  lineA.ClearFaults();
  EXPECT_EQ(WaitValue("k5861_instrument_up{line=\"a\",address=\"2\"}", 1), 1);
  EXPECT_EQ(WaitValue("k5861_voltage_volts{line=\"a\",address=\"2\"}", 230.5), 230.5);

  // The exporter ends: its target is down.
  EXPECT_EQ(exporter_->Stop(), 0) << exporter_->Said();
  EXPECT_EQ(WaitValue("up{job=\"k5861\"}", 0), 0);
  Evaluate(queries, gave);
  for (const auto& [name, query] : queries)
    EXPECT_EQ(gave.count(name), 1u) << name << " never returned data: " << query;
}

}  // namespace
}  // namespace k5861::test
