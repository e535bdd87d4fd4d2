// k5861-cli against the line simulator, each figure over the time the line itself needs:
//   - poll --fast: cycle time over the physical line time of its exchanges (each 18 characters
//     of 10 bits at the rate, plus the simulator's turnaround), at 2400 and 19200 baud;
//   - poll paced as the window: cycle time over the nominal cycle (ticks x timer interval, plus
//     for every exchange the part of the reply still on the line when its read tick comes), at
//     2400 baud;
//   - scan of silent addresses: time over that many times the exchange's time-out path (the wait
//     after the request, the first read's total time-out, the wait before the second read and
//     its total time-out), at 19200 baud;
//   - export polling at 19200 baud (the program itself, scraped once a second): CPU time in % of
//     one core, and its resident memory.
// Usage: k5861_cli_bench [cycles] [scan addresses] [export seconds]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/cli_process.h"
#include "bench/process_probe.h"
#include "cli/app.h"
#include "link/baud.h"
#include "link/serial_port.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"

namespace {

using namespace k5861;
using namespace k5861::bench;  // the line, the process and the probes of bench/
using Clock = std::chrono::steady_clock;

struct CliKindCycle {
  char letter;
  int ticks;
  int exchanges;
};
constexpr CliKindCycle kKinds[] = {{'U', 72, 36}, {'P', 98, 49}};

int RunQuiet(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = cli::RunCli(args, {out, err, false, false});
  if (code != 0)
    std::fprintf(stderr, "k5861-cli %s: %d %s\n", args[0].c_str(), code, err.str().c_str());
  return code;
}

// Milliseconds per cycle, from the line's log: cycles begin with the request after the
// identification and then every `exchanges` requests.
double CycleMs(const sim::LineSimulator& line, int exchanges, int cycles) {
  const auto requests = line.Requests();
  const std::size_t last = 1 + static_cast<std::size_t>(cycles) * exchanges;
  if (requests.size() <= last) return 0;
  return std::chrono::duration<double, std::milli>(requests[last].firstByte - requests[1].firstByte)
             .count() /
         cycles;
}

// Where the time of an exchange goes, averaged over the log: from a request's first byte to its
// reply's last byte, less the 18 characters and the turnaround (how late the simulator is), and
// from the reply's last byte to the next request's first byte (the program's own time).
std::pair<double, double> LateAndGapMs(const sim::LineSimulator& line, int baud) {
  const auto traffic = line.Traffic();
  const double lineMs =
      18 * std::chrono::duration<double, std::milli>(CharacterTime(baud)).count() +
      kTurnaround.count() / 1000.0;
  double late = 0, gap = 0;
  int replies = 0, gaps = 0;
  for (std::size_t i = 1; i < traffic.size(); ++i) {
    const auto& entry = traffic[i];
    const auto& before = traffic[i - 1];
    using Direction = sim::TrafficEntry::Direction;
    if (entry.direction == Direction::Reply && before.direction == Direction::Request) {
      late += std::chrono::duration<double, std::milli>(entry.lastByte - before.firstByte).count() -
              lineMs;
      ++replies;
    } else if (entry.direction == Direction::Request && before.direction == Direction::Reply) {
      gap += std::chrono::duration<double, std::milli>(entry.firstByte - before.lastByte).count();
      ++gaps;
    }
  }
  return {replies ? late / replies : 0.0, gaps ? gap / gaps : 0.0};
}

void Poll(const CliKindCycle& kind, int baud, bool fast, int cycles) {
  sim::LineSimulator line;
  StartLine(line, {sim::Instrument::Make(kind.letter, 0)}, baud);
  std::vector<std::string> args{"poll",
                                "--port",
                                line.DevicePath(),
                                "--baud",
                                std::to_string(baud),
                                "--count",
                                std::to_string(cycles + 1),
                                "--quiet",
                                "--format",
                                "csv"};
  if (fast) args.push_back("--fast");
  if (RunQuiet(args) != 0) return;
  const double measured = CycleMs(line, kind.exchanges, cycles);
  const double charMs = std::chrono::duration<double, std::milli>(CharacterTime(baud)).count();
  const double turnaroundMs = kTurnaround.count() / 1000.0;
  const double exchangeMs = 18 * charMs + turnaroundMs;
  double reference = 0;
  if (fast) {
    reference = kind.exchanges * exchangeMs;
  } else {
    const int interval = PollIntervalMs(baud);
    reference = kind.ticks * interval + kind.exchanges * std::max(0.0, exchangeMs - interval);
  }
  const auto [late, gap] = LateAndGapMs(line, baud);
  std::printf(
      "poll %-6s %c %6d baud  %3d cycles  %9.1f ms reference  %9.1f ms measured  "
      "ratio %.3f  (per exchange: simulator late %.3f ms, reply to next request %.3f ms)\n",
      fast ? "--fast" : "paced", kind.letter, baud, cycles, reference, measured,
      measured / reference, late, gap);
}

void Scan(int baud, int addresses) {
  sim::LineSimulator line;  // nobody on the line
  std::string error;
  if (!sim::StartLine(line, {}, std::nullopt, &error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return;
  }
  const auto begin = Clock::now();
  RunQuiet({"scan", "--port", line.DevicePath(), "--baud", std::to_string(baud), "--from", "0",
            "--to", std::to_string(addresses - 1), "--quiet"});
  const double measured = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  const SerialTimeouts t = TimeoutsForBaud(baud);
  const int readMs = t.readTotalMultiplier * 10 + t.readTotalConstant;
  const double path = TransactWaitMs(baud) + readMs + SecondReadWaitMs(baud) + readMs;
  std::printf(
      "scan %d silent addresses at %d baud  %9.1f ms reference (%d x %.0f ms)  "
      "%9.1f ms measured  ratio %.4f\n",
      addresses, baud, addresses * path, addresses, path, measured, measured / (addresses * path));
}

long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

void Export(int seconds) {
  sim::LineSimulator line;
  StartLine(line, {sim::Instrument::Make('P', 0)}, 19200);
  const int http = FreePort();
  CliProcess exporter({"export", "--listen", "127.0.0.1:" + std::to_string(http), "--quiet",
                       "--baud", "19200", "--port", line.DevicePath()});
  const pid_t pid = exporter.Pid();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // identified and polling
  const double cpuBegin = ProcessCpuSeconds(pid);
  const auto begin = Clock::now();
  const std::size_t requestsBegin = line.Requests().size();
  // A scrape a second, as a monitoring server would.
  httplib::Client client("127.0.0.1", http);
  std::size_t scraped = 0;
  for (int i = 0; i < seconds; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (const auto response = client.Get("/metrics")) scraped += response->body.size();
  }
  const double cpu = ProcessCpuSeconds(pid) - cpuBegin;
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
  const std::size_t requests = line.Requests().size() - requestsBegin;
  const long rss = StatusKb(pid, "VmRSS"), peak = StatusKb(pid, "VmHWM");
  exporter.Stop();
  if (scraped == 0) std::fprintf(stderr, "export: no scrape answered\n");
  std::printf(
      "export at 19200 baud, %d s, %zu requests, a scrape a second: CPU %.3f %% of a core (ratio "
      "to 1 %%: "
      "%.3f); resident %.1f MB, peak %.1f MB (ratio to 10 MB: %.3f)\n",
      seconds, requests, 100.0 * cpu / wall, 100.0 * cpu / wall, rss / 1024.0, peak / 1024.0,
      peak / 1024.0 / 10.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 3;
  const int addresses = argc > 2 ? std::atoi(argv[2]) : 256;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
  if (cycles <= 0 || addresses <= 0 || addresses > 256 || seconds <= 0) {
    std::fprintf(stderr, "usage: %s [cycles] [scan addresses 1..256] [export seconds]\n", argv[0]);
    return 2;
  }
  for (const int baud : {2400, 19200})
    for (const auto& kind : kKinds) Poll(kind, baud, true, cycles);
  for (const auto& kind : kKinds) Poll(kind, 2400, false, cycles);
  Scan(19200, addresses);
  Export(seconds);
  return 0;
}
