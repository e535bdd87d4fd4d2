// k5861-cli serve: each line of the file polled by one process and served to Prometheus, Modbus
// TCP and MQTT (Debian's mosquitto on the loopback) at once (two programs could not share a port),
// and a file whose outputs cannot be served refused before anything is sent.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "sim/line_simulator.h"
#include "support/child_process.h"
#include "support/modbus_clients.h"
#include "support/mosquitto_broker.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using k5861::test::RunCommand;

// Only builds the path and creates nothing. The process id keeps test processes running at the
// same time apart, and `name` keeps the files within one process apart; each test removes its own.
fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() /
         ("k5861-serve-" + std::to_string(::getpid()) + "-" + name + ".toml");
}

// Opening truncates, so a second call on the same path replaces the earlier text whole. The stream
// closes on return, which puts the text in the file before a serve process is started on it.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The metrics text once `want` stands in it (at most 1000 scrapes 10 ms apart); the last one.
std::string ScrapeUntil(int port, const std::string& want) {
  httplib::Client client("127.0.0.1", port);
  std::string text;
  // A refused connection or a status other than 200 counts as one more try and leaves `text`
  // alone, so the result is empty if no scrape succeeded. Running out of tries is not reported:
  // the sleeps alone come to 10 s, and the caller must look for `want` again.
  for (int i = 0; i < 1000; ++i) {
    if (const auto response = client.Get("/metrics"); response && response->status == 200) {
      text = response->body;
      if (text.find(want) != std::string::npos) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  return text;
}

// Gives every reading of the instrument the same value, so a test need not care which one an
// output picks. The values used, 230.5 and 4.25, are exact in binary, which lets them pass through
// a 32-bit Modbus float and still compare equal.
sim::Instrument Flat(char kind, std::uint8_t address, double value) {
  auto instrument = sim::Instrument::Make(kind, address, 1);
  for (auto& [key, reading] : instrument.readings) reading = value;
  return instrument;
}

TEST(ServeTest, OnePollOfEachLineServesPrometheusModbusAndMqttTogether) {
  if (!k5861::test::MosquittoBroker::Installed()) GTEST_SKIP() << "no mosquitto: install it";
  k5861::test::MosquittoBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Said();
  // Subscribed before serve starts, so that its first messages are not missed; `#` takes in every
  // topic below k5861.
  k5861::test::Subscriber subscriber(broker.Port(), "k5861/#");
  ASSERT_TRUE(subscriber.Subscribed());
  sim::LineSimulator voltmeters, ammeters;
  ASSERT_TRUE(k5861::test::StartSimLine(voltmeters, {Flat('U', 7, 230.5)}, 8));
  ASSERT_TRUE(k5861::test::StartSimLine(ammeters, {Flat('I', 3, 4.25)}, 8));
  const fs::path config = TempFile("both");
  // Port 0 leaves the choice of a free port to the system, so parallel runs do not collide.
  Write(config,
        "[prometheus]\nlisten = \"127.0.0.1:0\"\n"
        "[modbus]\nlisten = \"127.0.0.1:0\"\n"
        "[mqtt]\nbroker = \"mqtt://127.0.0.1:" +
            std::to_string(broker.Port()) +
            "\"\n"
            "[[line]]\nname = \"u\"\nport = \"" +
            voltmeters.DevicePath() +
            "\"\nbaud = 19200\nfast = true\naddresses = [7]\n"
            "[[line]]\nname = \"i\"\nport = \"" +
            ammeters.DevicePath() +
            "\"\nbaud = 19200\nfast = true\naddresses = [3]\nunit_offset = 100\n");
  k5861::test::ChildProcess serve({K5861_CLI_PATH, "serve", "--config", config.string()},
                                  "cli-serve");
  // The port actually bound is known only from what serve prints; the group in the pattern
  // captures it.
  const int http = serve.WaitForNumber(R"(k5861-cli: serving http://127\.0\.0\.1:(\d+)/metrics\n)");
  const int tcp = serve.WaitForNumber(R"(k5861-cli: serving Modbus TCP on 127\.0\.0\.1:(\d+)\n)");
  ASSERT_GT(http, 0) << serve.Said();
  ASSERT_GT(tcp, 0) << serve.Said();

  // Both lines' readings through Prometheus's text...
  const std::string voltage = "k5861_voltage_volts{line=\"u\",port=\"" + voltmeters.DevicePath() +
                              "\",address=\"7\",kind=\"U\"} 230.5";
  const std::string current = "k5861_current_amperes{line=\"i\",port=\"" + ammeters.DevicePath() +
                              "\",address=\"3\",kind=\"I\"} 4.25";
  for (const std::string& sample : {voltage, current}) {
    // The first scrapes may come before the first poll of a line has finished, hence the wait for
    // the sample.
    const std::string text = ScrapeUntil(http, sample);
    EXPECT_NE(text.find(sample), std::string::npos) << sample << "\n" << text;
  }
  // ...and through Debian's mbpoll from the same process (unit 103: address 3 + the offset).
  for (const auto& [unit, value] : {std::pair{7, 230.5}, std::pair{103, 4.25}}) {
    // One float from the input registers (`-t 3:float`), high word first (`-B`), counted from 0
    // (`-0 -r 0`), polled once (`-1`) so that mbpoll ends.
    const auto read =
        RunCommand("mbpoll -m tcp -a " + std::to_string(unit) +
                   " -t 3:float -B -0 -r 0 -c 1 -1 -p " + std::to_string(tcp) + " 127.0.0.1");
    const auto at = read.text.find("[0]:");
    ASSERT_NE(at, std::string::npos) << read.text;
    // Skips the four characters of `[0]:`; stod passes over the blanks before the number and stops
    // after it.
    EXPECT_DOUBLE_EQ(std::stod(read.text.substr(at + 4)), value) << read.text;
  }
  // ...and through MQTT: each instrument's state with the simulator's reading.
  for (const auto& [topic, name, value] :
       {std::tuple{"k5861/u/7/state", "U", 230.5}, std::tuple{"k5861/i/3/state", "I", 4.25}}) {
    const auto reading = [&, topic = std::string(topic), name = std::string(name)] {
      const auto payload = subscriber.Last(topic);
      // With exceptions off, a missing or malformed payload parses to a discarded value, which is
      // no object. The lambda then gives -1.0, equal to neither expected reading, and the wait
      // goes on.
      const auto state = nlohmann::json::parse(payload.value_or(""), nullptr, false);
      return state.is_object() && state.contains(name) && state[name].is_number()
                 ? state[name].get<double>()
                 : -1.0;
    };
    subscriber.WaitFor([&](const auto&) { return reading() == value; });
    // The wait's own result is dropped, so this is the check that fails if the reading never came.
    EXPECT_EQ(reading(), value) << topic;
  }
  // Must come before the stop, because the same topic then changes to offline.
  EXPECT_EQ(subscriber.Last("k5861/status"), "online");
  serve.Terminate();
  EXPECT_EQ(serve.Stop(), 0) << serve.Said();
  // Its last word to the broker: the service is offline.
  subscriber.WaitFor([&](const auto&) { return subscriber.Last("k5861/status") == "offline"; });
  EXPECT_EQ(subscriber.Last("k5861/status"), "offline");
  fs::remove(config);
}

// Adds nothing to CliTest, but needs a name of its own: GoogleTest does not let TEST and TEST_F
// share a suite name.
class ServeStartTest : public CliTest {};

TEST_F(ServeStartTest, AFileWhoseOutputsCannotBeServedIsRefusedBeforeAnythingIsSent) {
  // A working line with an instrument at a polled address, so that a request sent too early would
  // show up in Wire().
  StartLine({sim::Instrument::Make('U', 1, 1)});
  // Valid by itself, so each refusal comes from what a case puts around it. It follows the case's
  // text because in TOML a top-level key such as `listen` must stand before the first table
  // header.
  const std::string lineTable =
      "[[line]]\nport = \"" + line.DevicePath() + "\"\naddresses = [1, 2]\nbaud = 2400\n";
  struct Case {
    std::string file;  // empty: no --config
    // A part of stderr, not the whole; those starting with a colon leave out what is printed
    // before the key.
    std::string message;
  };
  // Each case has one defect. In the allow list, for example, an IPv4 prefix ends at 32, so /33 is
  // out of range.
  const Case cases[] = {
      {"", "serve takes its lines and outputs from a file: --config FILE"},
      {lineTable, "enables no output: add a [prometheus], [modbus] or [mqtt] table"},
      {"listen = \"127.0.0.1:0\"\n" + lineTable,
       ": listen: serve takes the Prometheus address from [prometheus]"},
      {"[prometheus]\nlisten = \"127.0.0.1:x\"\n" + lineTable,
       ": prometheus.listen: '127.0.0.1:x' is no HOST:PORT"},
      {"[modbus]\nlisten = \"nowhere\"\n" + lineTable,
       ": modbus.listen: 'nowhere' is no HOST:PORT"},
      {"[modbus]\nallow = [\"10.0.0.0/33\"]\n" + lineTable, ": modbus.allow: "},
      {"[mqtt]\nbroker = \"http://127.0.0.1\"\n" + lineTable, ": mqtt.broker: "},
      {"[prometheus]\nweb_config = \"no-such-web.yml\"\n" + lineTable, ": prometheus.web_config: "},
      // The two lines' unit ids meet at 2 (1 + 1 and 2 + 0) only when Modbus is served.
      {"[modbus]\nlisten = \"127.0.0.1:0\"\n" + lineTable +
           "[[line]]\nport = \"/nonexistent/k5861\"\naddresses = [1]\nunit_offset = 1\n",
       "the Modbus unit ids clash:"},
  };
  // One path serves all the cases, rewritten for each that has a file.
  const fs::path config = TempFile("bad");
  for (const Case& c : cases) {
    std::vector<std::string> args{"serve"};
    if (!c.file.empty()) {
      Write(config, c.file);
      args.insert(args.end(), {"--config", config.string()});
    }
    const CliResult result = Run(args);
    EXPECT_EQ(result.code, kExitUsage) << c.file << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.file << result.err;
    // Checked after every case, so a failure names the message of the case at which traffic was
    // seen.
    EXPECT_TRUE(Wire().empty()) << c.message;
  }
  fs::remove(config);
}

}  // namespace
}  // namespace k5861::cli::test
