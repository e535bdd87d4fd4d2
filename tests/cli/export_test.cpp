// k5861-cli export: /metrics fetched over the loopback from the running program and parsed, and
// the exposition text of a cycle with a failed reading.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli_fixture.h"
#include "sim/line_simulator.h"
#include "support/child_process.h"
#include "support/sim_line.h"
#include "version/version.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;

// One scrape, taken apart. Samples are keyed by their exact text, so the order of the labels
// counts. The tests read the maps with operator[], which gives 0 or an empty text for an absent
// key; a condition such as samples[cycles] >= 1 can therefore be asked before the sample exists.
struct Exposition {
  std::map<std::string, std::string> types;  // family -> gauge / counter
  std::map<std::string, double> samples;     // name{labels} -> value
  std::string contentType;                   // of the response it came in
};

// Every line is a comment (# HELP, # TYPE) or a sample "name{labels} value"; anything else fails.
Exposition Parse(const std::string& text) {
  Exposition parsed;
  // Both patterns are static because ScrapeUntil may parse up to 1000 times, and building a regex
  // is slow.
  static const std::regex type(R"(# TYPE ([a-z_0-9]+) (gauge|counter))");
  // The label block is optional and ends at the first closing brace, so a label value may hold
  // spaces but no brace. The line `a{b="c d"} 1.5` gives the key `a{b="c d"}` and the value text
  // `1.5`.
  static const std::regex sample(R"(([a-z_0-9]+(?:\{[^}]*\})?) (\S+))");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_match(line, match, type)) {
      // A family declared twice fails the test, but parsing goes on and the later type is kept.
      EXPECT_EQ(parsed.types.count(match[1]), 0u) << "family twice: " << line;
      parsed.types[match[1]] = match[2];
    } else if (std::regex_match(line, match, sample)) {
      // std::stod also takes NaN and +Inf, which the exposition format allows, and throws on text
      // that is no number. Of two samples with the same key the last one stays.
      parsed.samples[match[1]] = std::stod(match[2]);
    } else {
      // An empty line ends up here too and fails, as does a TYPE line with a type other than gauge
      // or counter.
      EXPECT_EQ(line.rfind("# HELP ", 0), 0u) << line;
    }
  }
  return parsed;
}

// Scrapes `port` until `done` holds of the exposition, at most 1000 times 10 ms apart.
Exposition ScrapeUntil(int port, const std::function<bool(Exposition&)>& done) {
  // The result is the last scrape that came with status 200, even if `done` never held, so the
  // caller's own checks show what was missing. If no request succeeded it is an empty Exposition.
  httplib::Client client("127.0.0.1", port);
  Exposition metrics;
  for (int i = 0; i < 1000; ++i) {
    // No response and any other status are treated alike: the try is used up and the metrics of
    // the previous one stay.
    if (const auto response = client.Get("/metrics"); response && response->status == 200) {
      metrics = Parse(response->body);
      metrics.contentType = response->get_header_value("Content-Type");
      // `done` gets a non-const reference because looking a sample up with operator[] may insert
      // it.
      if (done(metrics)) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  return metrics;
}

// The exporter's own words for where it listens, as a pattern whose group is the port.
constexpr char kServing[] = R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)";

// The instrument is given known values, a child process polls it, and the scrape taken after a
// full cycle must show them under the right family and labels. The checks work on the saved
// scrape, so the exporter is already stopped by then.
TEST(ExportTest, MetricsAreServedOverTheLoopbackWhileThePollRuns) {
  sim::LineSimulator line;
  auto wattmeter = sim::Instrument::Make('P', 2, 1);
  wattmeter.readings[{'I', 'a'}] = 1.5;
  // A negative power, so that a lost sign would show.
  wattmeter.readings[{'P', '_'}] = -75;
  // The second and third values are expected back below: 5 as the multiplier of the current
  // transformer, 1000 as the upper set-point.
  wattmeter.params = {100.0, 5.0, 1000.0};
  wattmeter.status = 0x00AB;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {wattmeter}, 8));
  const std::string port = line.DevicePath();
  // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
  // number chosen is then read from the serving line.
  k5861::test::ChildProcess exporter({K5861_CLI_PATH, "export", "--listen", "127.0.0.1:0", "--fast",
                                      "--baud", "19200", "--address", "2", "--port", port},
                                     "cli-export");
  // The program says where it listens once the instrument has answered.
  const int http = exporter.WaitForNumber(kServing);
  // A 0 stands for no port read; the test ends here, since there would be nothing to scrape.
  ASSERT_NE(http, 0) << exporter.Said();

  // A whole cycle takes 49 exchanges; wait for the first one to be complete.
  const std::string cycles =
      "k5861_poll_cycles_total{line=\"" + port + "\",port=\"" + port + "\",address=\"2\"}";
  Exposition metrics = ScrapeUntil(http, [&](Exposition& m) { return m.samples[cycles] >= 1; });
  EXPECT_EQ(exporter.Stop(), 0) << exporter.Said();
  EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");

  // Three sets of labels, each longer than the one before. Counters of the line carry only line
  // and port, what is known from the options adds the address, and readings also have the kind,
  // which the options do not give and the exporter must learn from the instrument.
  const std::string lineLabels = "line=\"" + port + "\",port=\"" + port + "\"";
  const std::string instrument = lineLabels + ",address=\"2\",kind=\"P\"";
  const std::string configured = lineLabels + ",address=\"2\"";
  EXPECT_EQ(metrics.types["k5861_current_amperes"], "gauge");
  EXPECT_EQ(metrics.types["k5861_requests_total"], "counter");
  // Comparing doubles exactly works here because 1.5, -75, 5 and 1000 have exact binary forms.
  EXPECT_EQ(metrics.samples["k5861_current_amperes{" + instrument + ",phase=\"a\"}"], 1.5);
  EXPECT_EQ(metrics.samples["k5861_active_power_watts{" + instrument + ",phase=\"total\"}"], -75);
  EXPECT_EQ(
      metrics.samples["k5861_transformer_multiplier{" + instrument + ",transformer=\"current\"}"],
      5);
  EXPECT_EQ(metrics.samples["k5861_setpoint_watts{" + instrument + ",limit=\"max\"}"], 1000);
  // The register is exported as a plain number, so 0xAB is read back as 171.
  EXPECT_EQ(metrics.samples["k5861_status_register{" + instrument + "}"], 0xAB);
  // Every quantity of the wattmeter: 3 currents, 3 voltages, 4 + 4 powers.
  int readings = 0;
  // The opening brace is part of each prefix, so a family whose name merely begins the same is not
  // counted, and one sample adds at most 1. The sum is 3 + 3 + 4 + 4 = 14.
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

// Line a has an instrument at address 2 and none at 99, and the port of line b does not exist.
// Neither the silent address nor the absent port may keep the exporter from serving or hold back
// the readings of address 2.
TEST(ExportTest, ServesFromTheStartWithASilentAddressAndAMissingPort) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 2, 1)}, 8));
  // The process id in the name keeps test processes running at the same time from sharing a
  // configuration.
  const auto config = std::filesystem::temp_directory_path() /
                      ("k5861-cli-export-" + std::to_string(getpid()) + ".toml");
  {
    // The enclosing block closes the stream, so the text is completely on disk before the exporter
    // is started.
    std::ofstream out(config);
    out << "listen = \"127.0.0.1:0\"\n"
        << "[[line]]\nname = \"a\"\nport = \"" << line.DevicePath()
        << "\"\nbaud = 19200\nfast = true\naddresses = [2, 99]\n"
        << "[[line]]\nname = \"b\"\nport = \"/nonexistent/k5861-port\"\naddresses = [1]\n";
  }
  k5861::test::ChildProcess exporter({K5861_CLI_PATH, "export", "--config", config.string()},
                                     "cli-export");
  const int port = exporter.WaitForNumber(kServing);
  // Removed before the ASSERT, which would otherwise leave it behind on failure. The exporter has
  // read it by the time it says where it listens.
  std::filesystem::remove(config);
  ASSERT_NE(port, 0) << exporter.Said();
  const std::string a = "line=\"a\",port=\"" + line.DevicePath() + "\"";
  const std::string b = "line=\"b\",port=\"/nonexistent/k5861-port\"";
  // The facts are in the labels and the value is just 1. The whole key has to match, including the
  // Cyrillic user text in UTF-8.
  const std::string info = "k5861_instrument_info{" + a +
                           ",address=\"2\",kind=\"U\",model=\"MV5861/TV5861\",firmware=\"1\","
                           "text=\"Цех 3, ввод 1\"}";
  // A cycle in, with the user text (on a busy machine a read of the first cycle may time out).
  Exposition metrics = ScrapeUntil(port, [&](Exposition& m) {
    return m.samples["k5861_poll_cycles_total{" + a + ",address=\"2\"}"] >= 1 &&
           m.samples[info] == 1;
  });
  EXPECT_EQ(exporter.Stop(), 0) << exporter.Said();
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + a + ",address=\"2\"}"], 1);
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + a + ",address=\"99\"}"], 0);
  EXPECT_EQ(metrics.samples["k5861_port_open{" + a + "}"], 1);
  EXPECT_EQ(metrics.samples["k5861_port_open{" + b + "}"], 0);
  EXPECT_EQ(metrics.samples["k5861_instrument_up{" + b + ",address=\"1\"}"], 0);
  // The text after << is built only when the check fails. It lists the info and cycle samples, so
  // a differing label can be seen next to the expected key.
  EXPECT_EQ(metrics.samples[info], 1) << [&] {
    std::string all;
    for (const auto& [k, v] : metrics.samples)
      if (k.find("info") != std::string::npos || k.find("cycles") != std::string::npos)
        all += k + " " + std::to_string(v) + "\n";
    return all;
  }();
  // K5861_VERSION is a string literal, joined with its neighbours by the compiler.
  EXPECT_EQ(metrics.samples["k5861_build_info{version=\"" K5861_VERSION "\"}"], 1);
  EXPECT_GT(metrics.samples["process_resident_memory_bytes"], 0);
  // The start time is counted in seconds since 1970; an uptime given by mistake would be far below
  // 1.7e9.
  EXPECT_GT(metrics.samples["process_start_time_seconds"], 1.7e9);
  EXPECT_EQ(metrics.types["process_cpu_seconds_total"], "counter");
  // The log tells what the lines do.
  EXPECT_NE(exporter.Said().find("line b: port /nonexistent/k5861-port cannot be opened ("),
            std::string::npos)
      << exporter.Said();
}

// The exporter behind a web configuration with a user: /metrics and the status page at / refused
// without the password, served with it; the page shows the instrument with the value /metrics has.
TEST(ExportTest, TheStatusPageAndTheMetricsAreBehindTheUsersPassword) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 2, 1)}, 8));
  const auto web = std::filesystem::temp_directory_path() /
                   ("k5861-cli-export-web-" + std::to_string(getpid()) + ".yml");
  // "hunter2" at bcrypt's least cost.
  std::ofstream(web) << "basic_auth_users:\n"
                        "  alice: $2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm\n";
  // The temporary stream that wrote the configuration was closed at the end of its statement, so
  // the exporter finds it complete.
  k5861::test::ChildProcess exporter(
      {K5861_CLI_PATH, "export", "--listen", "127.0.0.1:0", "--fast", "--baud", "19200",
       "--address", "2", "--port", line.DevicePath(), "--web-config", web.string()},
      "cli-export-web");
  const int port = exporter.WaitForNumber(kServing);
  std::filesystem::remove(web);
  ASSERT_NE(port, 0) << exporter.Said();

  httplib::Client stranger("127.0.0.1", port);
  for (const char* page : {"/metrics", "/"}) {
    const auto refused = stranger.Get(page);
    // The result is empty when no response came at all, so it must be checked before it is
    // dereferenced.
    ASSERT_TRUE(refused) << page;
    EXPECT_EQ(refused->status, 401) << page;
    // Only the scheme of the challenge is fixed; the realm after it is left open.
    EXPECT_EQ(refused->get_header_value("WWW-Authenticate").rfind("Basic ", 0), 0u);
  }

  httplib::Client alice("127.0.0.1", port);
  alice.set_basic_auth("alice", "hunter2");
  const std::string voltage = "k5861_voltage_volts{line=\"" + line.DevicePath() + "\",port=\"" +
                              line.DevicePath() + "\",address=\"2\",kind=\"U\"}";
  double volts = 0;
  bool read = false;
  // Here find() is used instead of operator[], so that a sample not there yet is told apart from a
  // voltage of 0. Each failed try waits 10 ms, up to 1000 of them.
  for (int i = 0; i < 1000 && !read; ++i) {
    if (const auto response = alice.Get("/metrics"); response && response->status == 200) {
      const Exposition metrics = Parse(response->body);
      if (const auto found = metrics.samples.find(voltage); found != metrics.samples.end()) {
        volts = found->second;
        read = true;
      }
    }
    if (!read) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(read) << exporter.Said();
  // The page has to be fetched while the exporter still runs. Its response is checked only after
  // the stop, so a failed request does not skip the check of the exit code.
  const auto page = alice.Get("/");
  EXPECT_EQ(exporter.Stop(), 0) << exporter.Said();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  char value[48];
  // The page is expected to show three decimals: 220 becomes "U = 220.000 V".
  std::snprintf(value, sizeof value, "U = %.3f V", volts);
  for (const std::string expected :
       {std::string("<td>") + line.DevicePath() + "</td>", std::string("<td>MV5861/TV5861</td>"),
        std::string("<td>up</td>"), std::string(value), std::string("<a href=\"/metrics\">")})
    EXPECT_NE(page->body.find(expected), std::string::npos) << expected << "\n" << page->body;
}

// What the exporter tells its log (the serving line, a port that cannot be opened, an instrument
// that answers and one that never did) in the locale's language: Russian under a Russian locale,
// English as before under an English one. One exporter per locale, each on a line of its own,
// both running at once.
TEST(ExportTest, TheLogFollowsTheLocale) {
  struct Case {
    const char* locale;
    const char* serving;             // a regular expression, the port its group
    std::vector<std::string> lines;  // "%port%" stands for the line's device
  };
  // The texts for the absent port break off at the bracket, because the reason inside comes from
  // the system and may differ between machines. The Russian case also looks for what follows the
  // bracket.
  const Case cases[] = {
      {"en_US.UTF-8",
       R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)",
       {"k5861-cli: line a: port %port% open at 19200 baud\n",
        "k5861-cli: line a, address 2: answers (U MV5861/TV5861, version 1)\n",
        "k5861-cli: line a, address 99: has never answered; asked again after 1, 2, 4 ... 64 "
        "rounds\n",
        "k5861-cli: line b: port /nonexistent/k5861-port cannot be opened ("}},
      {"ru_RU.UTF-8",
       R"(k5861-cli: раздаю http://127\.0\.0\.1:(\d+)/metrics\n)",
       {"k5861-cli: линия a: порт %port% открыт на 19200 бод\n",
        "k5861-cli: линия a, адрес 2: отвечает (U MV5861/TV5861, версия 1)\n",
        "k5861-cli: линия a, адрес 99: ни разу не ответил; спрошу снова через 1, 2, 4 ... 64 "
        "круга\n",
        "k5861-cli: линия b: порт /nonexistent/k5861-port не открывается (", "); пробую снова\n"}},
  };
  // Members are destroyed in reverse order, so the exporter goes before the line it polls. The
  // runs are held by pointer, which keeps each one in place when the vector grows.
  struct Run {
    sim::LineSimulator line;
    std::filesystem::path config;
    std::vector<std::string> lines;
    std::unique_ptr<k5861::test::ChildProcess> exporter;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const Case& c : cases) {
    auto& run = *runs.emplace_back(std::make_unique<Run>());
    ASSERT_TRUE(k5861::test::StartSimLine(run.line, {sim::Instrument::Make('U', 2, 1)}, 8));
    const std::string device = run.line.DevicePath();
    // Taken by value because the cases are const and the placeholder is replaced in the copy;
    // "%port%" is 6 characters long, hence the 6.
    for (std::string text : c.lines) {
      if (const auto at = text.find("%port%"); at != std::string::npos) text.replace(at, 6, device);
      run.lines.push_back(text);
    }
    // The size of `runs` already includes this run, so the names end in -1 and -2 and the two
    // exporters do not share a configuration.
    run.config = std::filesystem::temp_directory_path() /
                 ("k5861-cli-export-log-" + std::to_string(getpid()) + "-" +
                  std::to_string(runs.size()) + ".toml");
    std::ofstream(run.config) << "listen = \"127.0.0.1:0\"\n"
                              << "[[line]]\nname = \"a\"\nport = \"" << device
                              << "\"\nbaud = 19200\nfast = true\naddresses = [2, 99]\n"
                              << "[[line]]\nname = \"b\"\nport = \"/nonexistent/k5861-port\"\n"
                              << "addresses = [1]\n";
    // LC_ALL outranks LANG and the single LC_ variables, so the machine's own locale does not
    // decide the language.
    run.exporter = std::make_unique<k5861::test::ChildProcess>(
        std::vector<std::string>{K5861_CLI_PATH, "export", "--config", run.config.string()},
        "cli-export-log", std::vector<std::string>{std::string("LC_ALL=") + c.locale});
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].locale);
    const Run& run = *runs[i];
    // EXPECT rather than ASSERT: after a failure the other exporter is still checked, and both are
    // stopped and their configurations removed.
    EXPECT_NE(run.exporter->WaitForNumber(cases[i].serving), 0) << run.exporter->Said();
    // Every line is due once the first cycle at address 2 is through.
    const auto said = [&] {
      // The texts may come in any order, since only their presence is looked for.
      for (const std::string& text : run.lines)
        if (run.exporter->Said().find(text) == std::string::npos) return false;
      return true;
    };
    // Running out of the 1000 rounds is no failure by itself; the checks after the stop decide and
    // name the text that is absent.
    for (int n = 0; n < 1000 && !said(); ++n) std::this_thread::sleep_for(10ms);
  }
  // Both are told to end before either is waited for, so their shutdowns overlap.
  for (const auto& run : runs) run->exporter->Terminate();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].locale);
    const Run& run = *runs[i];
    EXPECT_EQ(run.exporter->Stop(), 0);
    for (const std::string& text : run.lines)
      EXPECT_NE(run.exporter->Said().find(text), std::string::npos) << text << "\n"
                                                                    << run.exporter->Said();
    std::filesystem::remove(run.config);
  }
}

// Tests of one suite must share a fixture class. ExportTest is used with plain TEST, so the tests
// that need CliTest get a suite name of their own.
class ExportStartTest : public CliTest {};

// Each bad start must give the usage exit code and its message before any request goes out. The
// line is up and listening, so a request sent too early would show in Wire().
TEST_F(ExportStartTest, NothingIsSentWhenTheOptionsOrTheListenAddressAreBad) {
  StartLine({sim::Instrument::Make('U', 0, 1)});
  // A port of the loopback that another socket holds.
  httplib::Server holder;
  // `holder` keeps the port bound until the test ends, so the exporter cannot get it in any of the
  // cases.
  const int taken = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  const auto config = std::filesystem::temp_directory_path() /
                      ("k5861-cli-export-bad-" + std::to_string(getpid()) + ".toml");
  {
    std::ofstream out(config);
    // The rate is on the fourth line of this text, which is where the expected message ":4:
    // line[1].baud" points. Adding a line above it changes the expectation.
    out << "[[line]]\nport = \"" << line.DevicePath() << "\"\naddresses = [1]\nbaud = 1234\n";
  }
  // Web configurations: one with a key it does not know, one whose certificate is no certificate.
  const auto web =
      std::filesystem::temp_directory_path() / ("k5861-cli-export-web-" + std::to_string(getpid()));
  std::filesystem::create_directories(web);
  // The unknown key is on the second line, as the ":2:" of its message says.
  std::ofstream(web / "unknown.yml") << "tls_server_config:\n  certfile: x\n";
  std::ofstream(web / "not-a-cert.pem") << "not a certificate\n";
  // The certificate is named without a directory, while the expected message has the full path:
  // such names count from the configuration's own directory.
  std::ofstream(web / "bad-cert.yml")
      << "tls_server_config:\n  cert_file: not-a-cert.pem\n  key_file: not-a-cert.pem\n";
  // `onLine` adds --port with the simulated line. Without it a bare export has no port to use;
  // with it --config is refused, because the lines are then named twice.
  struct Case {
    std::vector<std::string> args;
    bool onLine;
    std::string message;
  };
  // Messages ending in an open bracket stop before the system's own reason. "3,,4" has an empty
  // middle item, which is the '' in its message; names under .invalid are reserved and do not
  // resolve; none.yml is never written, so it cannot be opened.
  const Case cases[] = {
      {{"export", "--listen", "127.0.0.1:" + std::to_string(taken)},
       true,
       "cannot listen on 127.0.0.1:" + std::to_string(taken) + " ("},
      {{"export", "--listen", "127.0.0.1:" + std::to_string(taken), "--lang", "ru"},
       true,
       "не удаётся открыть 127.0.0.1:" + std::to_string(taken) + " для подключений ("},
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
      {{"export", "--listen", "127.0.0.1:0", "--web-config", (web / "unknown.yml").string()},
       true,
       "--web-config: " + (web / "unknown.yml").string() +
           ":2: tls_server_config.certfile: unknown key"},
      {{"export", "--listen", "127.0.0.1:0", "--web-config", (web / "none.yml").string()},
       true,
       "--web-config: " + (web / "none.yml").string() + ": "},
      {{"export", "--listen", "127.0.0.1:0", "--web-config", (web / "bad-cert.yml").string()},
       true,
       (web / "not-a-cert.pem").string() + " is no certificate this program can use ("},
  };
  for (const Case& c : cases) {
    const CliResult result = c.onLine ? RunOnLine(c.args) : Run(c.args);
    // The program runs inside the test process, so a language it has set would stay in force for
    // the cases that follow.
    UseLanguage(Language::English);  // after a case under --lang ru
    EXPECT_EQ(result.code, kExitUsage) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Wire() holds the requests of all runs so far, so one sent by an earlier case fails the later
    // ones as well; the first failure is the one to look at.
    EXPECT_TRUE(Wire().empty()) << c.message;
  }
  std::filesystem::remove(config);
  std::filesystem::remove_all(web);
}

}  // namespace
}  // namespace k5861::cli::test
