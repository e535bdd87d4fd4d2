// k5861-cli modbus against the line simulator (a wattmeter at 19200 baud polled --fast, the
// instrument's turnaround 1 ms), read over 127.0.0.1 with libmodbus's client:
//   - the latency of a read of the whole map of the instrument (110 registers), back to back,
//     while the line is polled: median and 99th percentile against 1 ms and 5 ms;
//   - the line's poll rate (requests a second, from the simulator's log, and cycles a second,
//     from the map's cycle counter) over a window without clients and over one with `clients`
//     clients each reading the map once a second, and over a second one without: the ratios, and
//     every error of the clients.
//   k5861_modbus_bench [reads] [seconds a window] [clients]
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/cli_process.h"
#include "bench/process_probe.h"
#include "link/baud.h"
#include "modbus/register_map.h"
#include "sim/line_simulator.h"

namespace {

using k5861::bench::CliProcess;
using k5861::bench::FreePort;
using k5861::bench::ProcessCpuSeconds;

using namespace k5861;
using Clock = std::chrono::steady_clock;

constexpr int kUnit = 3;

// A connected libmodbus client of unit kUnit; nullptr when it cannot connect.
modbus_t* Connect(int port) {
  modbus_t* context = modbus_new_tcp("127.0.0.1", port);
  if (!context) return nullptr;
  modbus_set_slave(context, kUnit);
  modbus_set_response_timeout(context, 2, 0);
  if (modbus_connect(context) != 0) {
    modbus_free(context);
    return nullptr;
  }
  return context;
}

bool ReadMap(modbus_t* context, modbus::Registers& registers) {
  return modbus_read_input_registers(context, 0, modbus::kRegisterCount, registers.data()) ==
         modbus::kRegisterCount;
}

std::uint32_t Cycles(const modbus::Registers& registers) {
  return static_cast<std::uint32_t>(registers[modbus::kRegCyclesHigh]) << 16 |
         registers[modbus::kRegCyclesLow];
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

struct Window {
  double requestsPerSecond = 0;
  double cyclesPerSecond = 0;
  double cpuShare = 0;  // of one core, by the gateway's process
};

// The instrument's completed cycles, read over a connection of its own (a probe kept idle
// through a window would be dropped by the gateway's idle time-out); 0 when the read fails.
std::uint32_t ReadCycles(int port) {
  modbus_t* context = Connect(port);
  if (!context) return 0;
  modbus::Registers registers{};
  const bool good = ReadMap(context, registers);
  modbus_close(context);
  modbus_free(context);
  return good ? Cycles(registers) : 0;
}

// The poll rate while `during` runs (it returns when the window has passed).
Window PollRate(const sim::LineSimulator& line, int port, pid_t gateway,
                const std::function<void()>& during) {
  const std::uint32_t cyclesBegin = ReadCycles(port);
  const std::size_t requestsBegin = line.Requests().size();
  const double cpuBegin = ProcessCpuSeconds(gateway);
  const auto begin = Clock::now();
  during();
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
  const std::size_t requests = line.Requests().size() - requestsBegin;
  const double cpu = ProcessCpuSeconds(gateway) - cpuBegin;
  return {static_cast<double>(requests) / wall,
          static_cast<double>(ReadCycles(port) - cyclesBegin) / wall, cpu / wall};
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const int clients = argc > 3 ? std::atoi(argv[3]) : 100;
  if (reads <= 0 || seconds <= 0 || clients <= 0 || clients > 900) {
    std::fprintf(stderr, "usage: %s [reads] [seconds a window] [clients 1..900]\n", argv[0]);
    return 2;
  }
  sim::LineSimulator line;
  bench::StartLine(line, {sim::Instrument::Make('P', kUnit)}, 19200);
  const int port = FreePort();
  CliProcess gateway({"modbus", "--listen", "127.0.0.1:" + std::to_string(port), "--quiet",
                      "--fast", "--baud", "19200", "--address", std::to_string(kUnit),
                      "--max-connections", std::to_string(clients + 8), "--port",
                      line.DevicePath()});
  const pid_t pid = gateway.Pid();

  // Served once the first cycle is in (bounded: 20 s).
  modbus_t* probe = nullptr;
  modbus::Registers registers{};
  for (int i = 0; i < 200; ++i) {
    if (!probe) probe = Connect(port);
    if (probe && ReadMap(probe, registers) && Cycles(registers) >= 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!probe || Cycles(registers) < 1) {
    std::fprintf(stderr, "modbus: the gateway did not serve the instrument\n");
    return 1;
  }

  std::vector<double> latencies;
  int failed = 0;
  for (int i = 0; i < reads; ++i) {
    const auto begin = Clock::now();
    const bool good = ReadMap(probe, registers);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    failed += !good;
  }
  const double median = Percentile(latencies, 0.5), p99 = Percentile(latencies, 0.99);
  std::printf(
      "modbus read of the whole map (%d registers) at 19200 baud --fast, %d reads, %d "
      "failed: median %.3f ms (ratio to 1 ms: %.3f), 99th percentile %.3f ms (ratio to "
      "5 ms: %.3f), longest %.3f ms\n",
      modbus::kRegisterCount, reads, failed, median, median / 1.0, p99, p99 / 5.0,
      Percentile(latencies, 1.0));

  auto idle = [seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
  const Window quiet = PollRate(line, port, pid, idle);
  std::atomic<long> done{0}, errors{0}, unconnected{0};
  const Window busy = PollRate(line, port, pid, [&] {
    std::vector<std::thread> threads;
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        modbus_t* client = Connect(port);
        if (!client) {
          ++unconnected;
          return;
        }
        // Spread over the second, as independent pollers are.
        auto next = start + std::chrono::milliseconds(1000 * c / clients);
        modbus::Registers mine{};
        for (int s = 0; s < seconds; ++s) {
          std::this_thread::sleep_until(next);
          if (ReadMap(client, mine))
            ++done;
          else
            ++errors;
          next += std::chrono::seconds(1);
        }
        modbus_close(client);
        modbus_free(client);
      });
    }
    for (auto& thread : threads) thread.join();
  });
  // A second window without clients after the busy one: the machine's own drift beside the
  // clients' effect.
  const Window after = PollRate(line, port, pid, idle);
  const double quietRequests = (quiet.requestsPerSecond + after.requestsPerSecond) / 2;
  const double quietCycles = (quiet.cyclesPerSecond + after.cyclesPerSecond) / 2;
  std::printf(
      "poll rate without clients: %.2f then %.2f requests/s (ratio %.4f), %.3f then %.3f "
      "cycles/s; with %d clients reading once a second for %d s: %.2f requests/s, %.3f "
      "cycles/s; ratio to without: %.4f (requests), %.4f (cycles); %ld reads, %ld errors, "
      "%ld clients not connected\n",
      quiet.requestsPerSecond, after.requestsPerSecond,
      after.requestsPerSecond / quiet.requestsPerSecond, quiet.cyclesPerSecond,
      after.cyclesPerSecond, clients, seconds, busy.requestsPerSecond, busy.cyclesPerSecond,
      busy.requestsPerSecond / quietRequests, busy.cyclesPerSecond / quietCycles, done.load(),
      errors.load(), unconnected.load());
  std::printf(
      "the gateway's CPU: %.3f %% of a core without clients, %.3f %% with them, %.3f %% "
      "after\n",
      100 * quiet.cpuShare, 100 * busy.cpuShare, 100 * after.cpuShare);
  modbus_close(probe);
  modbus_free(probe);
  return failed == 0 && errors == 0 && unconnected == 0 ? 0 : 1;
}
