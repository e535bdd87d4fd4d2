// k5861-cli export: /metrics fetched over the loopback from the running program and parsed, and
// the exposition text of a cycle with a failed reading.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "export/metrics.h"
#include "cli_fixture.h"
#include "sim/line_simulator.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;

struct Exposition {
  std::map<std::string, std::string> types;    // family -> gauge / counter
  std::map<std::string, double> samples;       // name{labels} -> value
};

// Every line is a comment (# HELP, # TYPE) or a sample "name{labels} value"; anything else fails.
Exposition Parse(const std::string& text) {
  Exposition parsed;
  static const std::regex type(R"(# TYPE ([a-z_0-9]+) (gauge|counter))");
  static const std::regex sample(R"(([a-z_0-9]+\{[^}]*\}) (\S+))");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, type)) {
      EXPECT_EQ(parsed.types.count(match[1]), 0u) << "family twice: " << line;
      parsed.types[match[1]] = match[2];
    } else if (std::regex_match(line, match, sample)) {
      parsed.samples[match[1]] = std::stod(match[2]);
    } else {
      EXPECT_EQ(line.rfind("# HELP ", 0), 0u) << line;
    }
  }
  return parsed;
}

TEST(ExportTest, MetricsAreServedOverTheLoopbackWhileThePollRuns) {
  sim::LineSimulator line;
  auto wattmeter = sim::Instrument::Make('P', 2, 1);
  wattmeter.readings[{'I', 'a'}] = 1.5;
  wattmeter.readings[{'P', '_'}] = -75;
  wattmeter.params = {100.0, 5.0, 1000.0};
  wattmeter.status = 0x00AB;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {wattmeter}, 8));
  const auto err = std::filesystem::temp_directory_path() /
                   ("k5861-cli-export-" + std::to_string(getpid()) + ".err");
  const std::string port = line.DevicePath();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execl(K5861_CLI_PATH, K5861_CLI_PATH, "export", "--listen", "127.0.0.1:0", "--fast",
          "--baud", "19200", "--address", "2", "--port", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The program says where it listens once the instrument has answered.
  std::smatch where;
  const std::regex serving(R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)");
  std::string said;
  for (int i = 0; i < 100 && !std::regex_search(said, where, serving); ++i) {
    std::this_thread::sleep_for(50ms);
    said = ReadText(err);
  }
  ASSERT_TRUE(std::regex_search(said, where, serving)) << said;
  httplib::Client client("127.0.0.1", std::stoi(where[1]));

  // A whole cycle takes 49 exchanges; wait for the first one to be served.
  Exposition metrics;
  for (int i = 0; i < 100 && metrics.types.count("k5861_current_amperes") == 0; ++i) {
    std::this_thread::sleep_for(50ms);
    const auto response = client.Get("/metrics");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    metrics = Parse(response->body);
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadText(err);
  std::filesystem::remove(err);

  const std::string instrument = "port=\"" + port + "\",address=\"2\",kind=\"P\"";
  EXPECT_EQ(metrics.types["k5861_current_amperes"], "gauge");
  EXPECT_EQ(metrics.types["k5861_requests_total"], "counter");
  EXPECT_EQ(metrics.samples["k5861_current_amperes{" + instrument + ",phase=\"a\"}"], 1.5);
  EXPECT_EQ(metrics.samples["k5861_active_power_watts{" + instrument + ",phase=\"total\"}"], -75);
  EXPECT_EQ(metrics.samples["k5861_current_transformer_ratio{" + instrument + "}"], 5);
  EXPECT_EQ(metrics.samples["k5861_setpoint_watts{" + instrument + ",limit=\"max\"}"], 1000);
  EXPECT_EQ(metrics.samples["k5861_status_register{" + instrument + "}"], 0xAB);
  // Every quantity of the wattmeter: 3 currents, 3 voltages, 4 + 4 powers.
  int readings = 0;
  for (const auto& [name, value] : metrics.samples)
    for (const char* family : {"k5861_current_amperes{", "k5861_voltage_volts{",
                               "k5861_active_power_watts{", "k5861_reactive_power_vars{"})
      readings += name.rfind(family, 0) == 0;
  EXPECT_EQ(readings, 14);
  const double requests = metrics.samples["k5861_requests_total{port=\"" + port + "\"}"];
  const double good = metrics.samples["k5861_good_replies_total{port=\"" + port + "\"}"];
  EXPECT_GE(requests, 50);  // the identification and a whole cycle at least
  EXPECT_EQ(metrics.samples["k5861_timeouts_total{port=\"" + port + "\"}"], 0);
  EXPECT_GE(good, requests - 1);  // the reply of the last request may still be on its way
  EXPECT_GE(metrics.samples["k5861_poll_cycles_total{" + instrument + "}"], 1);
  EXPECT_GE(metrics.samples["k5861_last_good_reply_age_seconds{" + instrument + "}"], 0);
}

TEST(ExportTest, AFailedReadingIsLeftOutAndLabelsAreEscaped) {
  exporter::ExportSnapshot snapshot;
  snapshot.port = "/dev/odd\"name\\";
  snapshot.address = 7;
  snapshot.kind = 'U';
  CycleRecord record;
  record.kind = 'U';
  record.readings = {{"U", "V", Field::Ua, 229.5}, {"Kн", "", Field::Ku, std::nullopt},
                     {"Umin", "V", Field::Min, 180.0}};
  snapshot.record = record;
  const std::string text = exporter::MetricsText(snapshot, exporter::SteadyClock::now());
  const std::string labels = "{port=\"/dev/odd\\\"name\\\\\",address=\"7\",kind=\"U\"";
  EXPECT_NE(text.find("\nk5861_voltage_volts" + labels + "} 229.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nk5861_setpoint_volts" + labels + ",limit=\"min\"} 180\n"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("k5861_voltage_transformer_ratio"), std::string::npos) << text;
  // Before the first good reply there is no age to tell.
  EXPECT_EQ(text.find("k5861_last_good_reply_age_seconds"), std::string::npos) << text;
}

}  // namespace
}  // namespace k5861::cli::test
