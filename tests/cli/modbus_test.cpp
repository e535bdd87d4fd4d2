// k5861-cli modbus against three simulated instruments of different kinds at 19200 baud, read
// over 127.0.0.1 by Debian's mbpoll and pymodbus: the simulator's values as float32 high word
// first, 0x0B for the address nobody answers, 0x01 for a write (and no write on the line), and
// the gateway serving on while the line vanishes and returns.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/language.h"
#include "cli_fixture.h"
#include "modbus/register_map.h"
#include "modbus/units.h"
#include "readings/cycle_record.h"
#include "sim/line_simulator.h"
#include "support/child_process.h"
#include "support/modbus_clients.h"
#include "support/port_link.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using k5861::test::Numbers;
using k5861::test::RawClient;
using k5861::test::ReadRequest;
using k5861::test::RunCommand;

constexpr int kFastIndex = 8;  // 19200 baud

// A wattmeter whose every reading has a value of its own: the quantity's letter code plus the
// phase (a 1, b 2, c 3, total 4), so that a column out of place shows.
sim::Instrument Wattmeter(std::uint8_t address) {
  auto instrument = sim::Instrument::Make('P', address, 1);
  for (auto& [key, value] : instrument.readings)
    value = key.first + (key.second == '_' ? 4 : key.second - 'a' + 1) * 0.25;
  instrument.params = {100.0, 5.0, 1000.0};
  instrument.status = 0x00AB;
  return instrument;
}

// The value Wattmeter() gives the column `name` ("Ia", "P", "Kн", ...).
double WattmeterColumn(const std::string& name) {
  if (name == "Kн") return 100.0;
  if (name == "Kт") return 5.0;
  if (name == "Pmax") return 1000.0;
  const int phase = name.size() == 1 ? 4 : name[1] - 'a' + 1;
  return name[0] + phase * 0.25;
}

sim::Instrument Flat(char kind, std::uint8_t address, double base) {
  auto instrument = sim::Instrument::Make(kind, address, 1);
  for (auto& [key, value] : instrument.readings) value = base;
  return instrument;
}

std::vector<sim::Instrument> ThreeKinds(double voltage) {
  return {Wattmeter(3), Flat('U', 7, voltage), Flat('F', 9, 50.25)};
}

// The first two registers of `unit` asked for on a connection of its own by our own client: the
// whole response.
std::vector<std::uint8_t> AskAfresh(int port, int unit) {
  RawClient client(port);
  if (!client.Connected()) return {};
  client.Send(ReadRequest(static_cast<std::uint8_t>(unit), 0, 2, 1));
  return client.Response();
}

// The float of a response to a read of two registers; NaN for any other response.
float FloatOf(const std::vector<std::uint8_t>& reply) {
  if (reply.size() != 13u) return std::nanf("");
  return modbus::RegistersFloat(reply[9] << 8 | reply[10], reply[11] << 8 | reply[12]);
}

// Asks AskAfresh until `done` holds for the response (at most 1000 times, 10 ms apart); the last
// response.
template <typename Done>
std::vector<std::uint8_t> AskUntil(int port, int unit, Done done) {
  std::vector<std::uint8_t> reply;
  for (int i = 0; i < 1000; ++i) {
    reply = AskAfresh(port, unit);
    if (done(reply)) break;
    std::this_thread::sleep_for(10ms);
  }
  return reply;
}

// A Modbus exception response to a read of input registers with `code`.
bool IsException(const std::vector<std::uint8_t>& reply, std::uint8_t code) {
  return reply.size() == 9u && reply[7] == 0x84 && reply[8] == code;
}

bool HasFloat(const std::string& text, double value) {
  return Numbers(text, "floats") == std::vector<double>{value};
}

// The serving line in the locale's language: English as before, Russian under a Russian locale.
// One gateway per locale, each on a line of its own, both running at once.
TEST(ModbusCommand, TheServingLineFollowsTheLocale) {
  const struct {
    const char* locale;
    const char* serving;
  } cases[] = {
      {"en_US.UTF-8", R"(k5861-cli: serving Modbus TCP on 127\.0\.0\.1:(\d+)\n)"},
      {"ru_RU.UTF-8", R"(k5861-cli: сервер Modbus TCP на 127\.0\.0\.1:(\d+)\n)"},
  };
  std::vector<std::unique_ptr<sim::LineSimulator>> lines;
  std::vector<std::unique_ptr<k5861::test::ChildProcess>> gateways;
  for (const auto& c : cases) {
    auto& line = *lines.emplace_back(std::make_unique<sim::LineSimulator>());
    ASSERT_TRUE(k5861::test::StartSimLine(line, ThreeKinds(230.5), kFastIndex));
    gateways.push_back(std::make_unique<k5861::test::ChildProcess>(
        std::vector<std::string>{K5861_CLI_PATH, "modbus", "--listen", "127.0.0.1:0", "--baud",
                                 "19200", "--address", "3", "--port", line.DevicePath()},
        "cli-modbus-serving", std::vector<std::string>{std::string("LC_ALL=") + c.locale}));
  }
  for (std::size_t i = 0; i < gateways.size(); ++i)
    EXPECT_GT(gateways[i]->WaitForNumber(cases[i].serving), 0)
        << cases[i].locale << ": " << gateways[i]->Said();
  for (const auto& gateway : gateways) gateway->Terminate();
  for (std::size_t i = 0; i < gateways.size(); ++i)
    EXPECT_EQ(gateways[i]->Stop(), 0) << cases[i].locale;
}

// k5861-cli modbus serving the three kinds of a simulated line at 19200 baud, fast, through a
// port that can vanish; the voltmeter first: the one read again when the line returns.
struct ThreeKindsGateway {
  std::unique_ptr<sim::LineSimulator> line = std::make_unique<sim::LineSimulator>();
  k5861::test::PortLink port{"modbus"};
  std::unique_ptr<k5861::test::ChildProcess> gateway;
  int tcp = 0;

  ::testing::AssertionResult Start() {
    if (auto started = k5861::test::StartSimLine(*line, ThreeKinds(230.5), kFastIndex); !started)
      return started;
    port.PointTo(line->DevicePath());
    gateway = std::make_unique<k5861::test::ChildProcess>(
        std::vector<std::string>{K5861_CLI_PATH, "modbus", "--listen", "127.0.0.1:0", "--fast",
                                 "--baud", "19200", "--address", "7,3,9,12", "--port", port.Path()},
        "cli-modbus");
    tcp = gateway->WaitForNumber(R"(k5861-cli: serving Modbus TCP on 127\.0\.0\.1:(\d+)\n)");
    if (tcp <= 0) return ::testing::AssertionFailure() << gateway->Said();
    return ::testing::AssertionSuccess();
  }
};

TEST(ModbusCommand, ThreeKindsReadByMbpollAndPymodbusWithTheRefusals) {
  ThreeKindsGateway served;
  ASSERT_TRUE(served.Start());
  const int tcp = served.tcp;

  // Each instrument is served once its first cycle is in: waited for with our own client, then
  // asked by pymodbus in one run of it, the wattmeter for its whole map, and what is refused:
  // nobody answers at 12: 0x0B; nobody is configured at 50: 0x0A; a write: 0x01.
  const auto names = ReadingNames('P');
  for (const auto& [unit, value] : std::vector<std::pair<int, float>>{
           {3, static_cast<float>(WattmeterColumn(names[0]))}, {7, 230.5f}, {9, 50.25f}})
    EXPECT_EQ(FloatOf(AskUntil(tcp, unit, [v = value](const auto& r) { return FloatOf(r) == v; })),
              value)
        << unit;
  const std::vector<std::string> answers =
      k5861::test::PymodbusEach(tcp, {{3, "read-input", 0, modbus::kRegisterCount},
                                      {7, "read-input", 0, 2},
                                      {9, "read-input", 0, 2},
                                      {12, "read-input", 0, 2},
                                      {50, "read-input", 0, 2},
                                      {3, "write-register", 0, 7}});
  ASSERT_EQ(answers.size(), 6u) << testing::PrintToString(answers);
  EXPECT_TRUE(HasFloat(answers[1], 230.5)) << answers[1];
  EXPECT_TRUE(HasFloat(answers[2], 50.25)) << answers[2];
  EXPECT_EQ(std::vector<std::string>(answers.begin() + 3, answers.end()),
            (std::vector<std::string>{"exception 11\n", "exception 10\n", "exception 1\n"}));
  // pymodbus: the whole map of the wattmeter, in the readings log's order.
  const std::string text = answers[0];
  const auto floats = Numbers(text, "floats");
  const auto words = Numbers(text, "registers");
  ASSERT_EQ(words.size(), static_cast<std::size_t>(modbus::kRegisterCount)) << text;
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(floats[i], WattmeterColumn(names[i])) << names[i];
  EXPECT_EQ(words[modbus::kRegReadingCount], names.size());
  EXPECT_EQ(words[modbus::kRegStatus], 0x00AB);
  EXPECT_EQ(words[modbus::kRegKind], 'P');
  EXPECT_EQ(words[modbus::kRegFirmware], 1);
  EXPECT_GE(words[modbus::kRegCyclesLow] + 65536 * words[modbus::kRegCyclesHigh], 1);
  EXPECT_LE(words[modbus::kRegAgeSeconds], 5);

  // mbpoll: the voltmeter and the frequency meter as floats, high word first.
  for (const auto& [unit, kind, value] :
       std::vector<std::tuple<int, char, double>>{{7, 'U', 230.5}, {9, 'F', 50.25}}) {
    const int count = static_cast<int>(ReadingNames(kind).size());
    const auto output =
        RunCommand("mbpoll -m tcp -a " + std::to_string(unit) + " -t 3:float -B -0 -r 0 -c " +
                   std::to_string(count) + " -1 -p " + std::to_string(tcp) + " 127.0.0.1");
    ASSERT_EQ(output.exit, 0) << output.text;
    const auto at = output.text.find("[0]:");
    ASSERT_NE(at, std::string::npos) << output.text;
    EXPECT_DOUBLE_EQ(std::stod(output.text.substr(at + 4)), value) << output.text;
    const auto block =
        RunCommand("mbpoll -m tcp -a " + std::to_string(unit) + " -t 3 -0 -r 104 -c 1 -1 -p " +
                   std::to_string(tcp) + " 127.0.0.1");
    EXPECT_NE(block.text.find("[104]: \t" + std::to_string(int{kind})), std::string::npos)
        << block.text;
  }

  // mbpoll meets the same refusals.
  const auto silent =
      RunCommand("mbpoll -m tcp -a 12 -t 3 -0 -r 0 -1 -p " + std::to_string(tcp) + " 127.0.0.1");
  EXPECT_NE(silent.text.find("Target device failed to respond"), std::string::npos) << silent.text;
  const auto write =
      RunCommand("mbpoll -m tcp -a 3 -t 4 -0 -r 0 -p " + std::to_string(tcp) + " 127.0.0.1 7");
  EXPECT_NE(write.text.find("Illegal function"), std::string::npos) << write.text;
  for (const auto& request : served.line->Requests()) {
    const std::uint8_t command = request.bytes.at(2);
    EXPECT_FALSE((command >= 0x80 && command <= 0x8F) || command == 0x77 || command >= 0xA0)
        << "a request that changes an instrument went out: " << int{command};
  }

  EXPECT_EQ(served.gateway->Stop(), 0);
}

TEST(ModbusCommand, AKeptConnectionSeesTheLineVanishAndReturn) {
  ThreeKindsGateway served;
  ASSERT_TRUE(served.Start());
  const int tcp = served.tcp;
  EXPECT_EQ(FloatOf(AskUntil(tcp, 7, [](const auto& r) { return FloatOf(r) == 230.5f; })), 230.5f);
  // A persistent connection, kept through the line's absence below.
  RawClient kept(tcp);
  ASSERT_TRUE(kept.Connected());
  kept.Send(ReadRequest(7, 0, 2, 1));
  auto reply = kept.Response();
  ASSERT_EQ(reply.size(), 13u);
  EXPECT_EQ(modbus::RegistersFloat(reply[9] << 8 | reply[10], reply[11] << 8 | reply[12]), 230.5f);

  // The line vanishes: every unit of it is down, and the gateway says so, to a new connection
  // and to the one kept.
  served.line.reset();
  EXPECT_TRUE(IsException(
      AskUntil(tcp, 7, [](const auto& r) { return IsException(r, modbus::kGatewayTargetFailed); }),
      modbus::kGatewayTargetFailed));
  kept.Send(ReadRequest(7, 0, 2, 2));
  reply = kept.Response();
  ASSERT_EQ(reply.size(), 9u);
  EXPECT_EQ(reply[7], 0x84);
  EXPECT_EQ(reply[8], modbus::kGatewayTargetFailed);

  // It returns with a new voltage: read as soon as the engine has polled it again.
  sim::LineSimulator back;
  ASSERT_TRUE(k5861::test::StartSimLine(back, ThreeKinds(231.5), kFastIndex));
  served.port.PointTo(back.DevicePath());
  EXPECT_EQ(FloatOf(AskUntil(tcp, 7, [](const auto& r) { return FloatOf(r) == 231.5f; })), 231.5f);
  kept.Send(ReadRequest(7, 0, 2, 3));
  reply = kept.Response();
  ASSERT_EQ(reply.size(), 13u);
  EXPECT_EQ(modbus::RegistersFloat(reply[9] << 8 | reply[10], reply[11] << 8 | reply[12]), 231.5f);

  EXPECT_EQ(served.gateway->Stop(), 0);
}

TEST_F(CliTest, ModbusRefusesClashingUnitIdsAndBadOptionsBeforeSendingAnything) {
  StartLine({sim::Instrument::Make('U', 3, 1)});
  auto write = [](const std::string& name, const std::string& text) {
    const fs::path path = fs::temp_directory_path() /
                          ("k5861-modbus-" + name + "-" + std::to_string(getpid()) + ".toml");
    std::ofstream(path) << text;
    return path;
  };
  const std::string first =
      "[[line]]\nname = \"a\"\nport = \"" + line.DevicePath() + "\"\naddresses = [3]\n\n";
  const fs::path config =
      write("clash", first + "[[line]]\nname = \"b\"\nport = \"/dev/null\"\naddresses = [3, 4]\n");
  // A line with "all" may find any address of 0..255: with offset 100, those from 156 on have
  // no unit id.
  const fs::path all =
      write("all", first +
                       "[[line]]\nname = \"b\"\nport = \"/dev/null\"\naddresses = \"all\"\n"
                       "unit_offset = 100\n");
  // A port of the loopback that another socket holds.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof bound;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  const std::string taken = "127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"modbus", "--config", config.string()},
       "line b, address 3: unit id 3 is also that of line a, address 3"},
      {{"modbus", "--config", all.string()},
       "line b, address 156: unit id 256 (address plus the line's offset 100) is outside 0..255"},
      {{"modbus", "--listen", "127.0.0.1:99999", "--port", line.DevicePath()}, "--listen"},
      {{"modbus", "--listen", taken, "--port", line.DevicePath()},
       "cannot listen on " + taken + " ("},
      {{"modbus", "--listen", taken, "--port", line.DevicePath(), "--lang", "ru"},
       "не удаётся открыть " + taken + " для подключений ("},
      {{"modbus", "--max-connections", "0", "--port", line.DevicePath()}, "--max-connections"},
      {{"modbus", "--idle-timeout", "0", "--port", line.DevicePath()}, "--idle-timeout"},
      {{"modbus", "--allow", "127.0.0.1", "--allow", "10.1.2.3/16", "--port", line.DevicePath()},
       "--allow: '10.1.2.3/16' is no network (bits are set past the prefix)"},
      {{"modbus", "--address", "3,3", "--port", line.DevicePath()}, "--address"},
      {{"modbus"}, "no port given"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    UseLanguage(Language::English);  // after a case under --lang ru
    EXPECT_EQ(result.code, 2) << c.message << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(Wire().empty());
  close(holder);
  fs::remove(config);
  fs::remove(all);
}

}  // namespace
}  // namespace k5861::cli::test
