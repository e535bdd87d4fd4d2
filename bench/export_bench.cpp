// The exporter's figures against the line simulator (turnaround 1 ms):
//   - line utilisation: three instruments polled --fast at 19200 baud by the line engine;
//     exchanges a second over the physical maximum (18 characters of 10 bits each plus the
//     turnaround per exchange), and where the rest went by the simulator's log: its own
//     lateness, and the program's gap from a reply to the next request (within an instrument's
//     cycle, and at the turn to the next instrument);
//   - k5861-cli export as a process, scraped once a second: CPU in % of a core and wake-ups a
//     second with one line paced at 19200 baud (one wattmeter), its replies reaching the program
//     a character at a time and in 1 ms packets as from a USB adapter; resident memory with two
//     such lines;
//   - freshness: a wattmeter and a voltmeter on one line at 19200 baud --fast, the monitoring
//     cycle against the designed one: poll cycles a second times the line-time floor of their
//     measurement groups (18 characters of 10 bits and the turnaround an exchange);
//   - a late instrument: a wattmeter, a voltmeter answering 450 ms late and a frequency meter at
//     19200 baud --fast for LATE minutes, every state looked at every 10 ms: readings or kinds
//     shown for the wrong instrument (none expected), and the strays refused;
//   - a soak: two lines exported for SOAK minutes, a fault injected every minute in turn (silent,
//     bad checksum, trailing garbage, the line vanishing and returning), a scrape a second:
//     resident memory at the end against the reference point (the tenth minute of an hour; a
//     sixth of a shorter soak) and the slowest scrape.
// Usage: k5861_export_bench [seconds per measurement] [soak minutes] [cpu|fresh|late [minutes]]
//   (default 20, 60). "cpu" as the third argument: only the CPU of one paced line (the figure to
//   follow while working on it; run it under `taskset -c 0` too, which keeps the exporter and the
//   simulator on one processor); "fresh": only the freshness; "late": only the late instrument
//   (5 minutes unless given).
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bench/cli_process.h"
#include "bench/process_probe.h"
#include "lines/line_engine.h"
#include "sim/line_simulator.h"

namespace {

using k5861::bench::CliProcess;
using k5861::bench::ContextSwitches;
using k5861::bench::FreePort;
using k5861::bench::ProcessCpuSeconds;
using k5861::bench::ResidentMb;

using namespace k5861;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A line of one instrument of each of `kinds`, at `address` and the addresses after it.
std::unique_ptr<sim::LineSimulator> StartLine(const std::string& kinds, int address) {
  auto line = std::make_unique<sim::LineSimulator>();
  std::vector<sim::Instrument> instruments;
  for (const char kind : kinds)
    instruments.push_back(sim::Instrument::Make(kind, static_cast<std::uint8_t>(address++)));
  bench::StartLine(*line, std::move(instruments), 19200);
  return line;
}

// The system's load average over the last minute (/proc/loadavg): the machine is shared.
double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

void Utilisation(int seconds) {
  auto line = StartLine("PUF", 1);
  lines::LineConfig config;
  config.port = line->DevicePath();
  config.baud = 19200;
  config.fast = true;
  config.instruments = {{1}, {2}, {3}};
  lines::LineEngine engine({config});
  engine.Start();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // identified, cycles running
  const auto begin = Clock::now();
  const std::uint64_t before = engine.Snapshot()[0].traffic.requests;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::uint64_t requests = engine.Snapshot()[0].traffic.requests - before;
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
  engine.Stop();
  const double exchangeSeconds = 18 * 10 / 19200.0 + 0.001;
  const double perSecond = static_cast<double>(requests) / wall;
  std::printf(
      "utilisation: 3 instruments --fast at 19200 baud, %.1f s: %.1f exchanges/s of %.1f "
      "possible, ratio %.3f\n",
      wall, perSecond, 1.0 / exchangeSeconds, perSecond * exchangeSeconds);
  // Where the time beyond the line's own went, from the simulator's log of the measured span:
  // how late the replies ended (request's first byte to reply's last, less the 18 characters
  // and the turnaround), and the program's gap from a reply's last byte to the next request's
  // first, within an instrument's cycle and at the turn to the next instrument.
  const auto traffic = line->Traffic();
  double late = 0, gapSame = 0, gapTurn = 0, worstGap = 0;
  int replies = 0, same = 0, turns = 0;
  using Direction = sim::TrafficEntry::Direction;
  for (std::size_t i = 2; i < traffic.size(); ++i) {
    const auto& entry = traffic[i];
    const auto& before = traffic[i - 1];
    if (entry.firstByte < begin) continue;
    const auto ms = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    if (entry.direction == Direction::Reply && before.direction == Direction::Request) {
      late += ms(entry.lastByte - before.firstByte) - exchangeSeconds * 1000;
      ++replies;
    } else if (entry.direction == Direction::Request && before.direction == Direction::Reply &&
               traffic[i - 2].direction == Direction::Request && entry.bytes.size() > 1 &&
               traffic[i - 2].bytes.size() > 1) {
      const double gap = ms(entry.firstByte - before.lastByte);
      worstGap = std::max(worstGap, gap);
      if (entry.bytes[1] == traffic[i - 2].bytes[1]) {
        gapSame += gap;
        ++same;
      } else {
        gapTurn += gap;
        ++turns;
      }
    }
  }
  const double lateMs = replies ? late / replies : 0.0;
  std::printf(
      "  per exchange: simulator late %.3f ms; reply to next request %.3f ms within a cycle "
      "(%d), %.3f ms at the turn to the next instrument (%d), %.3f ms at worst; load %.2f\n"
      "  ratio with the simulator's lateness counted as line time (the program's own share): "
      "%.3f\n",
      lateMs, same ? gapSame / same : 0.0, same, turns ? gapTurn / turns : 0.0, turns, worstGap,
      LoadAverage(), perSecond * (exchangeSeconds + lateMs / 1000));
}

// An instrument whose readings are all `base` and whose parameters are 40, 0.5 and 1000: every
// value it can show is known.
sim::Instrument Plain(char kind, std::uint8_t address, double base) {
  sim::Instrument instrument = sim::Instrument::Make(kind, address);
  for (auto& [key, value] : instrument.readings) value = base;
  instrument.params = {40.0, 0.5, 1000.0};
  return instrument;
}

void Freshness(int seconds) {
  // One exchange at its floor: 18 characters of 10 bits and the simulator's 1 ms turnaround.
  const double exchange = 18 * 10 / 19200.0 + 0.001;
  const double floor = (14 + 1) * exchange;  // the wattmeter's and the voltmeter's measurements
  double designedRatio = 0;
  for (const bool designed : {true, false}) {
    sim::LineSimulator line;
    bench::StartLine(line, {Plain('P', 1, 1.5), Plain('U', 2, 230.5)}, 19200);
    lines::LineConfig config;
    config.port = line.DevicePath();
    config.baud = 19200;
    config.fast = true;
    config.cycle.designed = designed;
    config.instruments = {{1}, {2}};
    lines::LineEngine engine({config});
    engine.Start();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // identified, first cycles through
    const auto cycles = [&engine] {
      const auto state = engine.Snapshot()[0];
      return std::pair{state.instruments[0].cycles, state.instruments[1].cycles};
    };
    const auto before = cycles();
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = cycles();
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    engine.Stop();
    const double p = static_cast<double>(after.first - before.first) / wall;
    const double u = static_cast<double>(after.second - before.second) / wall;
    // Each round polls both once: the slower's cycles a second are the rounds a second.
    const double ratio = std::min(p, u) * floor;
    if (designed) designedRatio = ratio;
    std::printf(
        "freshness, %s cycle: wattmeter %.2f cycles/s, voltmeter %.2f cycles/s, %.1f s; floor of "
        "the measurements %.1f ms a round: ratio %.3f (ratio to 0.90: %.3f)%s; load %.2f\n",
        designed ? "designed" : "monitoring", p, u, wall, floor * 1000, ratio, ratio / 0.90,
        designed ? ""
                 : (" (" + std::to_string(ratio / designedRatio) + " times the designed)").c_str(),
        LoadAverage());
  }
}

void LateInstrument(int minutes) {
  sim::LineSimulator line;
  bench::StartLine(line, {Plain('P', 3, 1.5), Plain('U', 40, 230.5), Plain('F', 200, 50.25)},
                   19200);
  line.AddFault({.fault = sim::Fault::Late, .address = 40, .count = -1, .pauseMs = 450});
  lines::LineConfig config;
  config.port = line.DevicePath();
  config.baud = 19200;
  config.fast = true;
  config.instruments = {{3}, {40}, {200}};
  lines::LineEngine engine({config});
  engine.Start();
  const std::map<int, std::pair<char, double>> truth{
      {3, {'P', 1.5}}, {40, {'U', 230.5}}, {200, {'F', 50.25}}};
  long looks = 0, wrongKinds = 0, wrongValues = 0;
  const auto end = Clock::now() + std::chrono::minutes(minutes);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ++looks;
    const std::vector<lines::LineState> snapshot = engine.Snapshot();
    for (const lines::InstrumentState& instrument : snapshot[0].instruments) {
      const auto& [kind, base] = truth.at(instrument.address);
      if (instrument.kind != 0 && instrument.kind != kind) ++wrongKinds;
      for (const Reading& reading : instrument.readings)
        if (reading.value && *reading.value != base && *reading.value != 40.0 &&
            *reading.value != 0.5 && *reading.value != 1000.0)
          ++wrongValues;
    }
  }
  const auto state = engine.Snapshot()[0];
  engine.Stop();
  std::printf(
      "late instrument, %d min at 19200 --fast (P at 3, U at 40 450 ms late, F at 200), %ld "
      "looks: %ld kinds and %ld readings shown for the wrong instrument; %llu strays refused, "
      "%llu bytes dropped settling; cycles P %llu, F %llu\n",
      minutes, looks, wrongKinds, wrongValues,
      static_cast<unsigned long long>(state.traffic.strays),
      static_cast<unsigned long long>(state.traffic.droppedBytes),
      static_cast<unsigned long long>(state.instruments[0].cycles),
      static_cast<unsigned long long>(state.instruments[2].cycles));
}

// k5861-cli export of `ports` (one wattmeter at address 1 each, paced at 19200 baud).
class Exporter {
 public:
  explicit Exporter(const std::vector<std::string>& ports)
      : config_(fs::temp_directory_path() /
                ("k5861-export-bench-" + std::to_string(getpid()) + ".toml")),
        port_(FreePort()) {
    std::ofstream out(config_);
    out << "listen = \"127.0.0.1:" << port_ << "\"\n";
    for (std::size_t i = 0; i < ports.size(); ++i)
      out << "[[line]]\nname = \"line-" << i + 1 << "\"\nport = \"" << ports[i]
          << "\"\nbaud = 19200\naddresses = [1]\n";
    out.close();
    process_ = std::make_unique<CliProcess>(
        std::vector<std::string>{"--quiet", "export", "--config", config_.string()});
    std::this_thread::sleep_for(std::chrono::seconds(2));  // identified and polling
  }
  ~Exporter() {
    process_.reset();
    fs::remove(config_);
  }
  pid_t Pid() const { return process_->Pid(); }
  // One scrape: its time in ms, or a negative number when it failed.
  double Scrape() {
    const auto begin = Clock::now();
    const auto response = client_.Get("/metrics");
    if (!response || response->status != 200) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  }

 private:
  fs::path config_;
  int port_;
  std::unique_ptr<CliProcess> process_;
  httplib::Client client_{"127.0.0.1", port_};
};

// The exporter of `line` (one wattmeter, paced at 19200 baud) scraped once a second for
// `seconds`: its CPU in % of a core, its wake-ups a second, and its resident memory at the end.
// Once with the replies reaching it a character at a time (the pseudo-terminal wakes the reader
// for each), once in packets of 1 ms as a USB adapter in low-latency mode hands them over.
void Cpu(sim::LineSimulator& line, int seconds) {
  for (const auto packet : {std::chrono::microseconds(0), std::chrono::microseconds(1000)}) {
    line.SetDeliveryPacket(packet);
    Exporter exporter({line.DevicePath()});
    const double cpuBegin = ProcessCpuSeconds(exporter.Pid());
    const long long switchesBegin = ContextSwitches(exporter.Pid());
    const auto begin = Clock::now();
    for (int i = 0; i < seconds; ++i) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      exporter.Scrape();
    }
    const double cpu = ProcessCpuSeconds(exporter.Pid()) - cpuBegin;
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    const double wakeups =
        static_cast<double>(ContextSwitches(exporter.Pid()) - switchesBegin) / wall;
    std::printf(
        "one line paced at 19200 baud, replies %s, %d s, a scrape a second: CPU %.3f %% of a "
        "core (ratio to 1 %%: %.3f), %.0f wake-ups/s (%.1f us each); resident %.1f MB; "
        "load %.2f\n",
        packet.count() == 0 ? "a character at a time" : "in 1 ms packets", seconds,
        100.0 * cpu / wall, 100.0 * cpu / wall, wakeups,
        wakeups > 0 ? 1e6 * cpu / wall / wakeups : 0, ResidentMb(exporter.Pid()), LoadAverage());
  }
  line.SetDeliveryPacket(std::chrono::microseconds(0));
}

void CpuAndMemory(int seconds) {
  auto first = StartLine("P", 1);
  Cpu(*first, seconds);
  auto second = StartLine("P", 1);
  Exporter exporter({first->DevicePath(), second->DevicePath()});
  for (int i = 0; i < seconds; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    exporter.Scrape();
  }
  const double rss = ResidentMb(exporter.Pid());
  std::printf("two lines paced at 19200 baud, %d s: resident %.1f MB (ratio to 15 MB: %.3f)\n",
              seconds, rss, rss / 15.0);
}

void Soak(int minutes) {
  auto stable = StartLine("PU", 1);
  auto moving = StartLine("P", 1);
  const fs::path link =
      fs::temp_directory_path() / ("k5861-export-bench-" + std::to_string(getpid()) + ".port");
  fs::remove(link);
  fs::create_symlink(moving->DevicePath(), link);
  Exporter exporter({stable->DevicePath(), link.string()});
  const int total = minutes * 60;
  const int reference = minutes >= 20 ? 600 : total / 6;
  double referenceMb = 0, slowest = 0;
  int failed = 0;
  for (int second = 1; second <= total; ++second) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double ms = exporter.Scrape();
    if (ms < 0) ++failed;
    slowest = std::max(slowest, ms);
    if (second == reference) referenceMb = ResidentMb(exporter.Pid());
    if (second % 60 == 0) {
      // The next fault, for a minute, in turn.
      stable->ClearFaults();
      switch ((second / 60) % 4) {
        case 0:
          stable->AddFault({.fault = sim::Fault::Silent, .address = 2, .count = -1});
          break;
        case 1:
          stable->AddFault({.fault = sim::Fault::BadChecksum, .address = 1, .count = -1});
          break;
        case 2:
          stable->AddFault({.fault = sim::Fault::TrailingGarbage, .count = -1, .extraBytes = 3});
          break;
        case 3: {
          moving.reset();  // the line vanishes ...
          std::this_thread::sleep_for(std::chrono::seconds(2));
          moving = StartLine("P", 1);  // ... and returns under the same name
          fs::remove(link);
          fs::create_symlink(moving->DevicePath(), link);
          break;
        }
      }
    }
  }
  const double endMb = ResidentMb(exporter.Pid());
  fs::remove(link);
  std::printf(
      "soak %d min, a fault a minute, %d scrapes (%d failed): resident %.2f MB at %d s, "
      "%.2f MB at the end (growth %.3f MB, ratio to 1 MB: %.3f); slowest scrape %.1f ms "
      "(ratio to 100 ms: %.3f)\n",
      minutes, total, failed, referenceMb, reference, endMb, endMb - referenceMb,
      (endMb - referenceMb) / 1.0, slowest, slowest / 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::string only = argc > 3 ? argv[3] : "";
  const int lateMinutes = argc > 4 ? std::atoi(argv[4]) : 5;
  if (seconds <= 0 || minutes < 0 || lateMinutes <= 0 ||
      !(only.empty() || only == "cpu" || only == "fresh" || only == "late") ||
      (argc > 4 && only != "late") || argc > 5) {
    std::fprintf(stderr,
                 "usage: %s [seconds per measurement] [soak minutes, 0: none] "
                 "[cpu|fresh|late [minutes]]\n",
                 argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (only == "cpu") {
    auto line = StartLine("P", 1);
    Cpu(*line, seconds);
    return 0;
  }
  if (only == "fresh") {
    Freshness(seconds);
    return 0;
  }
  if (only == "late") {
    LateInstrument(lateMinutes);
    return 0;
  }
  Freshness(seconds);
  LateInstrument(lateMinutes);
  Utilisation(seconds);
  CpuAndMemory(seconds);
  if (minutes > 0) Soak(minutes);
  return 0;
}
