// The services' one log and their reload, through the programs themselves: a port another
// program holds is named with that program and its PID, as the one-shot commands name it; SIGHUP
// reads the configuration file again, takes a valid one (the line whose port and rate stay keeps
// its port open) and keeps the lines on an invalid one, without ending the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "support/child_process.h"
#include "support/sim_line.h"

namespace k5861::cli::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFastIndex = 8;  // 19200 baud

// Waits until `process` has said `text` (at most 1000 looks 10 ms apart); whether it did.
bool WaitToSay(const k5861::test::ChildProcess& process, const std::string& text) {
  for (int n = 0; n < 1000; ++n) {
    if (process.Said().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ServiceLog, APortHeldByAnotherProgramIsNamedWithItsPid) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(line, {sim::Instrument::Make('U', 2, 1)}, kFastIndex));
  const std::string device = line.DevicePath();
  k5861::test::ChildProcess holder(
      {K5861_CLI_PATH, "poll", "--port", device, "--baud", "19200", "--address", "2", "--fast",
       "--duration", "60", "--format", "csv"},
      "cli-held-port-holder", {"LC_ALL=C"});
  // Its header and a first row: the port is held.
  for (int n = 0; n < 1000 && Occurrences(holder.Said(), "\n") < 2; ++n)
    std::this_thread::sleep_for(10ms);
  ASSERT_GE(Occurrences(holder.Said(), "\n"), 2u) << holder.Said();

  k5861::test::ChildProcess exporter({K5861_CLI_PATH, "export", "--listen", "127.0.0.1:0", "--port",
                                      device, "--baud", "19200", "--address", "2", "--fast"},
                                     "cli-held-port", {"LC_ALL=C"});
  const std::string held = "k5861-cli: line " + device + ": port " + device +
                           " is in use by k5861-cli (PID " + std::to_string(holder.Pid()) +
                           "); trying again\n";
  EXPECT_TRUE(WaitToSay(exporter, held)) << exporter.Said();
  holder.Stop();
  EXPECT_TRUE(WaitToSay(exporter, "port " + device + " open at 19200 baud\n")) << exporter.Said();
  EXPECT_TRUE(WaitToSay(exporter, "address 2: answers (U ")) << exporter.Said();
  EXPECT_EQ(Occurrences(exporter.Said(), "is in use by"), 1u) << "said once, not at every try";
  EXPECT_EQ(exporter.Stop(), 0);
}

TEST(ServiceLog, SighupReadsTheFileAgainAndAnInvalidOneKeepsTheLines) {
  sim::LineSimulator line;
  ASSERT_TRUE(k5861::test::StartSimLine(
      line, {sim::Instrument::Make('U', 2, 1), sim::Instrument::Make('F', 5, 1)}, kFastIndex));
  const std::string device = line.DevicePath();
  const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                       ("k5861-cli-reload-" + std::to_string(getpid()) + ".toml");
  const auto write = [&](const std::string& addresses, const std::string& extra) {
    std::ofstream(config) << "[[line]]\nname = \"a\"\nport = \"" << device
                          << "\"\nbaud = 19200\nfast = true\naddresses = " << addresses << "\n"
                          << extra;
  };
  write("[2, 9]", "");
  // The gateway: the log is the exporter's, instruments and all.
  k5861::test::ChildProcess gateway(
      {K5861_CLI_PATH, "modbus", "--listen", "127.0.0.1:0", "--config", config.string()},
      "cli-reload", {"LC_ALL=C"});
  EXPECT_TRUE(WaitToSay(gateway, "k5861-cli: line a, address 2: answers (U MV5861/TV5861"))
      << gateway.Said();
  EXPECT_TRUE(WaitToSay(gateway, "k5861-cli: line a, address 9: has never answered"))
      << gateway.Said();

  write("[2, 5]", "");
  ASSERT_EQ(::kill(gateway.Pid(), SIGHUP), 0);
  EXPECT_TRUE(WaitToSay(gateway, config.string() + " read again: its lines are polled now\n"))
      << gateway.Said();
  EXPECT_TRUE(WaitToSay(gateway, "k5861-cli: line a, address 5: answers (F MH5861/TH5861"))
      << gateway.Said();
  // The line kept its port: opened once.
  EXPECT_EQ(Occurrences(gateway.Said(), "open at 19200 baud"), 1u) << gateway.Said();

  write("[2, 5]", "listen = \"127.0.0.1:99999\"\n");
  ASSERT_EQ(::kill(gateway.Pid(), SIGHUP), 0);
  EXPECT_TRUE(WaitToSay(
      gateway, "k5861-cli: warning: " + config.string() +
                   " read again is not valid, the lines stay as they were: " + config.string() +
                   ":7: line[1].listen: a line has no listening address"))
      << gateway.Said();
  // Still serving, and it ends as always: 0 on SIGTERM, not the hang-up's 129.
  EXPECT_EQ(::kill(gateway.Pid(), 0), 0);
  EXPECT_EQ(gateway.Stop(), 0);
  std::filesystem::remove(config);
}

}  // namespace
}  // namespace k5861::cli::test
