// k5861-cli export: /metrics fetched over the loopback from the running program and parsed, and
// the exposition text of a cycle with a failed reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "sim/line_simulator.h"
#include "support/sim_line.h"
#include "version/version.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;

struct Exposition {
  std::map<std::string, std::string> types;  // family -> gauge / counter
  std::map<std::string, double> samples;     // name{labels} -> value
};

// Every line is a comment (# HELP, # TYPE) or a sample "name{labels} value"; anything else fails.
Exposition Parse(const std::string& text) {
  Exposition parsed;
  static const std::regex type(R"(# TYPE ([a-z_0-9]+) (gauge|counter))");
  static const std::regex sample(R"(([a-z_0-9]+(?:\{[^}]*\})?) (\S+))");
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
    execl(K5861_CLI_PATH, K5861_CLI_PATH, "export", "--listen", "127.0.0.1:0", "--fast", "--baud",
          "19200", "--address", "2", "--port", port.c_str(), static_cast<char*>(nullptr));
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

  // A whole cycle takes 49 exchanges; wait for the first one to be complete.
  Exposition metrics;
  const std::string cycles =
      "k5861_poll_cycles_total{line=\"" + port + "\",port=\"" + port + "\",address=\"2\"}";
  for (int i = 0; i < 100 && metrics.samples[cycles] < 1; ++i) {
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

  const std::string lineLabels = "line=\"" + port + "\",port=\"" + port + "\"";
  const std::string instrument = lineLabels + ",address=\"2\",kind=\"P\"";
  const std::string configured = lineLabels + ",address=\"2\"";
  EXPECT_EQ(metrics.types["k5861_current_amperes"], "gauge");
  EXPECT_EQ(metrics.types["k5861_requests_total"], "counter");
  EXPECT_EQ(metrics.samples["k5861_current_amperes{" + instrument + ",phase=\"a\"}"], 1.5);
  EXPECT_EQ(metrics.samples["k5861_active_power_watts{" + instrument + ",phase=\"total\"}"], -75);
  EXPECT_EQ(
      metrics.samples["k5861_transformer_multiplier{" + instrument + ",transformer=\"current\"}"],
      5);
  EXPECT_EQ(metrics.samples["k5861_setpoint_watts{" + instrument + ",limit=\"max\"}"], 1000);
  EXPECT_EQ(metrics.samples["k5861_status_register{" + instrument + "}"], 0xAB);
  // Every quantity of the wattmeter: 3 currents, 3 voltages, 4 + 4 powers.
  int readings = 0;
  for (const auto& [name, value] : metrics.samples)
    for (const char* family : {"k5861_current_amperes{", "k5861_voltage_volts{",
                               "k5861_active_power_watts{", "k5861_reactive_power_vars{"})
      readings += name.rfind(family, 0) == 0;
  EXPECT_EQ(readings, 14);
  const double requests = metrics.samples["k5861_requests_total{" + lineLabels + "}"];
  const double good = metrics.samples["k5861_good_replies_total{" + lineLabels + "}"];
  EXPECT_GE(requests, 50);  // the identification and a whole cycle at least
  EXPECT_EQ(metrics.samples["k5861_timeouts_total{" + lineLabels + "}"], 0);
  EXPECT_GE(good, requests - 1);  // the reply of the last request may still be on its way
  EXPECT_GE(metrics.samples["k5861_poll_cycles_total{" + configured + "}"], 1);
  EXPECT_GE(metrics.samples["k5861_last_good_reply_age_seconds{" + configured + "}"], 0);
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + configured + "}"], 1);
  EXPECT_EQ(metrics.samples["k5861_port_open{" + lineLabels + "}"], 1);
}

// k5861-cli export run as its own process until the test ends it with SIGTERM; under the
// locale `lcAll` when given (LC_ALL), the test's own otherwise.
class ExportProcess {
 public:
  explicit ExportProcess(const std::vector<std::string>& args, const char* lcAll = nullptr)
      : err_(std::filesystem::temp_directory_path() /
             ("k5861-cli-export-" + std::to_string(getpid()) + "-" + std::to_string(++runs_) +
              ".err")) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      if (lcAll != nullptr) setenv("LC_ALL", lcAll, 1);
      std::vector<char*> argv{const_cast<char*>(K5861_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(K5861_CLI_PATH, argv.data());
      _exit(127);
    }
  }
  ~ExportProcess() {
    if (pid_ > 0) Stop();
    std::filesystem::remove(err_);
  }
  // The port it serves on, once it says so (`serving` matches the line, the port its group);
  // 0 when it did not within 10 s.
  int Port(const std::regex& serving =
               std::regex(R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)")) {
    std::smatch where;
    for (int i = 0; i < 200; ++i) {
      const std::string said = ReadText(err_);
      if (std::regex_search(said, where, serving)) return std::stoi(where[1]);
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  // SIGTERM; the exit status.
  int Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  std::string Said() const { return ReadText(err_); }

 private:
  static inline int runs_ = 0;
  std::filesystem::path err_;
  pid_t pid_ = -1;
};

// Scrapes `port` until `done` holds of the exposition, at most 200 times 50 ms apart.
Exposition ScrapeUntil(int port, const std::function<bool(Exposition&)>& done) {
  httplib::Client client("127.0.0.1", port);
  Exposition metrics;
  for (int i = 0; i < 200; ++i) {
    if (const auto response = client.Get("/metrics"); response && response->status == 200) {
      metrics = Parse(response->body);
      if (done(metrics)) break;
    }
    std::this_thread::sleep_for(50ms);
  }
  return metrics;
}

TEST(ExportTest, ServesFromTheStartWithASilentAddressAndAMissingPort) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 2, 1)}, 8));
  const auto config = std::filesystem::temp_directory_path() /
                      ("k5861-cli-export-" + std::to_string(getpid()) + ".toml");
  {
    std::ofstream out(config);
    out << "listen = \"127.0.0.1:0\"\n"
        << "[[line]]\nname = \"a\"\nport = \"" << line.DevicePath()
        << "\"\nbaud = 19200\nfast = true\naddresses = [2, 99]\n"
        << "[[line]]\nname = \"b\"\nport = \"/nonexistent/k5861-port\"\naddresses = [1]\n";
  }
  ExportProcess exporter({"export", "--config", config.string()});
  const int port = exporter.Port();
  std::filesystem::remove(config);
  ASSERT_NE(port, 0) << exporter.Said();
  const std::string a = "line=\"a\",port=\"" + line.DevicePath() + "\"";
  const std::string b = "line=\"b\",port=\"/nonexistent/k5861-port\"";
  Exposition metrics = ScrapeUntil(port, [&](Exposition& m) {
    return m.samples["k5861_poll_cycles_total{" + a + ",address=\"2\"}"] >= 1;
  });
  EXPECT_EQ(exporter.Stop(), 0) << exporter.Said();
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + a + ",address=\"2\"}"], 1);
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + a + ",address=\"99\"}"], 0);
  EXPECT_EQ(metrics.samples["k5861_port_open{" + a + "}"], 1);
  EXPECT_EQ(metrics.samples["k5861_port_open{" + b + "}"], 0);
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + b + ",address=\"1\"}"], 0);
  EXPECT_EQ(metrics.samples["k5861_instrument_info{" + a +
                            ",address=\"2\",kind=\"U\",model=\"MV5861/TV5861\",firmware=\"1\","
                            "text=\"Цех 3, ввод 1\"}"],
            1);
  EXPECT_EQ(metrics.samples["k5861_build_info{version=\"" K5861_VERSION "\"}"], 1);
  EXPECT_GT(metrics.samples["process_resident_memory_bytes"], 0);
  EXPECT_GT(metrics.samples["process_start_time_seconds"], 1.7e9);
  EXPECT_EQ(metrics.types["process_cpu_seconds_total"], "counter");
  // The log tells what the lines do.
  EXPECT_NE(exporter.Said().find("line b: port /nonexistent/k5861-port closed ("),
            std::string::npos)
      << exporter.Said();
}

// What the exporter tells its log (the serving line, a port that cannot be opened, an instrument
// that answers and one that does not) in the locale's language: Russian under a Russian locale,
// English as before under an English one.
TEST(ExportTest, TheLogFollowsTheLocale) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 2, 1)}, 8));
  const auto config = std::filesystem::temp_directory_path() /
                      ("k5861-cli-export-log-" + std::to_string(getpid()) + ".toml");
  {
    std::ofstream out(config);
    out << "listen = \"127.0.0.1:0\"\n"
        << "[[line]]\nname = \"a\"\nport = \"" << line.DevicePath()
        << "\"\nbaud = 19200\nfast = true\naddresses = [2, 99]\n"
        << "[[line]]\nname = \"b\"\nport = \"/nonexistent/k5861-port\"\naddresses = [1]\n";
  }
  const std::string device = line.DevicePath();
  struct Case {
    const char* locale;
    const char* serving;  // a regular expression, the port its group
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"en_US.UTF-8",
       R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)",
       {"k5861-cli: line a: port " + device + " open at 19200 baud\n",
        "k5861-cli: line a, address 2: answers (U MV5861/TV5861, version 1)\n",
        "k5861-cli: line b: port /nonexistent/k5861-port closed ("}},
      {"ru_RU.UTF-8",
       R"(k5861-cli: раздаю http://127\.0\.0\.1:(\d+)/metrics\n)",
       {"k5861-cli: линия a: порт " + device + " открыт на 19200 бод\n",
        "k5861-cli: линия a, адрес 2: отвечает (U MV5861/TV5861, версия 1)\n",
        "k5861-cli: линия b: порт /nonexistent/k5861-port закрыт (", "); пробую снова\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ExportProcess exporter({"export", "--config", config.string()}, c.locale);
    ASSERT_NE(exporter.Port(std::regex(c.serving)), 0) << exporter.Said();
    // Every line is due once the first cycle at address 2 is through.
    const auto said = [&] {
      for (const std::string& text : c.lines)
        if (exporter.Said().find(text) == std::string::npos) return false;
      return true;
    };
    for (int i = 0; i < 200 && !said(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(exporter.Stop(), 0);
    for (const std::string& text : c.lines)
      EXPECT_NE(exporter.Said().find(text), std::string::npos) << text << "\n" << exporter.Said();
  }
  std::filesystem::remove(config);
}

class ExportStartTest : public CliTest {};

TEST_F(ExportStartTest, NothingIsSentWhenTheOptionsOrTheListenAddressAreBad) {
  StartLine({sim::Instrument::Make('U', 0, 1)});
  // A port of the loopback that another socket holds.
  httplib::Server holder;
  const int taken = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  const auto config = std::filesystem::temp_directory_path() /
                      ("k5861-cli-export-bad-" + std::to_string(getpid()) + ".toml");
  {
    std::ofstream out(config);
    out << "[[line]]\nport = \"" << line.DevicePath() << "\"\naddresses = [1]\nbaud = 1234\n";
  }
  struct Case {
    std::vector<std::string> args;
    bool onLine;
    std::string message;
  };
  const Case cases[] = {
      {{"export", "--listen", "127.0.0.1:" + std::to_string(taken)},
       true,
       "cannot listen on 127.0.0.1:" + std::to_string(taken) + " ("},
      {{"export", "--listen", "no-such-host.invalid:9105"},
       true,
       "cannot listen on no-such-host.invalid ("},
      {{"export", "--listen", "127.0.0.1:x"}, true, "--listen: '127.0.0.1:x' is no HOST:PORT"},
      {{"export", "--address", "3,,4"}, true, "--address: '' is no address"},
      {{"export", "--config", config.string()},
       false,
       config.string() + ":4: line[1].baud: 1234 is none of the nine rates"},
      {{"export", "--config", config.string()}, true, "--config names the lines"},
      {{"export"}, false, "no port given"},
  };
  for (const Case& c : cases) {
    const CliResult result = c.onLine ? RunOnLine(c.args) : Run(c.args);
    EXPECT_EQ(result.code, kExitUsage) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(Wire().empty()) << c.message;
  }
  std::filesystem::remove(config);
}

}  // namespace
}  // namespace k5861::cli::test
