// First the window's tick alone: how late a 6 ms tick comes, with the window's deadline timer
// and with a precise QTimer. Then the live poll cycle of the main window against the line
// simulator, with the window's real timer (offscreen): measured cycle time over the nominal
// cycle time, and the CPU time the window's thread spends per cycle. At 19200 baud each kind runs
// once more with the traffic monitor open (every request and reply a line in its view), and the
// two ratios are compared.
//
// Nominal cycle = ticks x timer interval + for every exchange the part of the reply that is
// still on the line when its read tick comes (request 8 + reply 10 characters + turnaround,
// less the interval that has already passed since the send tick). The simulator runs in its
// own thread; only the window's thread is charged for CPU time. "net" is the ratio without the
// simulator's own lateness (its replies' last bytes later than a real line's), the program's part.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#ifdef __linux__
#include <sched.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "bench/window_on_line.h"
#include "link/baud.h"
#include "link/commands.h"
#include "main/form_main.h"
#include "monitor/form_monitor.h"
#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "ui/precise_timer.h"

namespace {

using namespace k5861;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct WindowKindCycle {
  char letter;
  int ticks;
  int exchanges;
  std::uint8_t firstCommand;  // the request that opens a cycle
  std::uint8_t firstD0;       // its d0 (0 = any)
};

constexpr WindowKindCycle kKinds[] = {{'U', 72, 36, kCmdReadVoltage, 0},
                                      {'P', 98, 49, kCmdReadCurrent, 'a'}};
constexpr auto kTurnaround = std::chrono::microseconds(1000);

// Prints one row; returns the measured over the nominal cycle time, 0 when it could not tell.
double Measure(const WindowKindCycle& kind, int baud, int cycles, bool withMonitor) {
  sim::LineSimulator line;
  line.SetTurnaround(kTurnaround);
  bench::StartOneInstrument(line, kind.letter, baud);
  TFormMain form(bench::OnlyThePortOf(line));
  bench::PickPortAndRate(form, baud);
  if (withMonitor) form.OpenMonitor();
  form.SpeedButtonStartClick();

  // Each tick's own duration, and how late each tick comes after the interval it waited for.
  double stepSum = 0, lateSum = 0;
  long ticks = 0, waits = 0;
  Clock::time_point lastEnd{};
  form.StartPollTicks(
      [&] {
        const auto begin = Clock::now();
        if (ticks > 0) {
          lateSum += std::chrono::duration<double, std::milli>(begin - lastEnd).count() -
                     form.Timer1->interval();
          ++waits;
        }
        form.MainPollTick();
        lastEnd = Clock::now();
        stepSum += std::chrono::duration<double, std::milli>(lastEnd - begin).count();
        ++ticks;
      },
      &form);

  // Cycle starts are the opening requests seen on the line after identification.
  auto cycleStarts = [&] {
    std::vector<Clock::time_point> starts;
    for (const auto& r : line.Requests())
      if (r.bytes.size() == 8 && r.bytes[2] == kind.firstCommand &&
          (kind.firstD0 == 0 || r.bytes[3] == kind.firstD0))
        starts.push_back(r.firstByte);
    return starts;
  };
  // The log is looked at only a few times a second, so that looking costs the window nothing.
  double cpuAtFirst = 0;
  bool haveFirst = false;
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  QEventLoop loop;
  QTimer check;
  double checkCpu = 0;
  QObject::connect(&check, &QTimer::timeout, [&] {
    const double checkBegin = ThreadCpuSeconds();
    const auto n = line.Requests().size() > 0 ? cycleStarts().size() : 0;
    if (!haveFirst && n >= 1) {
      cpuAtFirst = ThreadCpuSeconds();
      haveFirst = true;
    }
    if (n >= static_cast<std::size_t>(cycles) + 1 || Clock::now() > deadline) loop.quit();
    if (haveFirst) checkCpu += ThreadCpuSeconds() - checkBegin;
  });
  check.start(250);
  loop.exec();
  const double cpu = ThreadCpuSeconds() - cpuAtFirst - checkCpu;
  form.StopExchange();
  const auto starts = cycleStarts();
  if (starts.size() < static_cast<std::size_t>(cycles) + 1) {
    std::fprintf(stderr, "%c at %d: only %zu cycle starts seen\n", kind.letter, baud,
                 starts.size());
    return 0;
  }
  // Where the time goes: from a reply's last byte to the next request's first byte (the read
  // tick's end, the timer interval and the send), averaged over the measured cycles.
  double gapSum = 0, simLateSum = 0;
  int gaps = 0, simReplies = 0;
  const double charMs = std::chrono::duration<double, std::milli>(CharacterTime(baud)).count();
  const double replyDoneMs = 18 * charMs + kTurnaround.count() / 1000.0;
  {
    const auto traffic = line.Traffic();
    for (std::size_t i = 0; i + 1 < traffic.size(); ++i) {
      if (traffic[i].direction != sim::TrafficEntry::Direction::Reply) continue;
      if (traffic[i].firstByte < starts[0] || traffic[i].firstByte > starts[cycles]) continue;
      if (traffic[i + 1].direction != sim::TrafficEntry::Direction::Request) continue;
      gapSum +=
          std::chrono::duration<double, std::milli>(traffic[i + 1].firstByte - traffic[i].lastByte)
              .count();
      ++gaps;
    }
    // How much later than a real line the simulator delivers each reply's last byte.
    for (std::size_t i = 1; i < traffic.size(); ++i) {
      if (traffic[i].direction != sim::TrafficEntry::Direction::Reply ||
          traffic[i - 1].direction != sim::TrafficEntry::Direction::Request)
        continue;
      if (traffic[i].firstByte < starts[0] || traffic[i].firstByte > starts[cycles]) continue;
      simLateSum +=
          std::chrono::duration<double, std::milli>(traffic[i].lastByte - traffic[i - 1].firstByte)
              .count() -
          replyDoneMs;
      ++simReplies;
    }
  }
  const double measuredMs =
      std::chrono::duration<double, std::milli>(starts[cycles] - starts[0]).count() / cycles;
  const int interval = PollIntervalMs(baud);
  const double readWaitMs = std::max(0.0, replyDoneMs - interval);
  const double nominalMs = kind.ticks * interval + kind.exchanges * readWaitMs;
  // The simulator's own lateness is time a real line would not have taken: without it, the
  // program's own share of the cycle.
  const double simLateMs = simReplies ? simLateSum / simReplies : 0.0;
  const double netMs = measuredMs - std::max(0.0, simLateMs) * kind.exchanges;
  std::printf(
      "%4c %6d %7s %6d %9.1fms %9.1fms %7.3f %7.3f %9.2fms %6.2f%% %9.2fms %9d %7.3fms %7.3fms "
      "%7.3fms\n",
      kind.letter, baud, withMonitor ? "open" : "-", cycles, nominalMs, measuredMs,
      measuredMs / nominalMs, netMs / nominalMs, cpu * 1000.0 / cycles,
      100.0 * cpu * 1000.0 / (measuredMs * cycles), gaps ? gapSum / gaps : 0.0, interval,
      ticks ? stepSum / ticks : 0.0, waits ? lateSum / waits : 0.0, simLateMs);
  if (withMonitor) {
    form.Monitor()->Flush();
    std::printf("%4s %6s %7s monitor lines: %d\n", "", "", "", form.Monitor()->LineCount());
  }
  return measuredMs / nominalMs;
}

// The tick alone, without the line: `ticks` time-outs of a 6 ms timer restarted at the end of
// each, as the window's is, and after each `work` of the event loop's own (as a paint would be)
// before it sleeps again. How late each time-out comes after its deadline, mean and max.
template <typename Timer>
void TickLateness(const char* name, int ticks, std::chrono::microseconds work) {
  constexpr int kIntervalMs = 6;
  Timer timer;
  QEventLoop loop;
  int fired = 0;
  double lateSum = 0, lateMax = 0;
  Clock::time_point due{};
  QObject::connect(&timer, &Timer::timeout, [&] {
    const double late = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
    lateSum += late;
    lateMax = std::max(lateMax, late);
    timer.stop();
    if (++fired >= ticks) {
      loop.quit();
      return;
    }
    timer.start(kIntervalMs);
    due = Clock::now() + std::chrono::milliseconds(kIntervalMs);
    QTimer::singleShot(0, [work] {
      const auto until = Clock::now() + work;
      while (Clock::now() < until) {
      }
    });
  });
  timer.start(kIntervalMs);
  due = Clock::now() + std::chrono::milliseconds(kIntervalMs);
  QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);  // bounded
  loop.exec();
  std::printf("%-28s %6d %8lldus %9.3fms %9.3fms\n", name, fired,
              static_cast<long long>(work.count()), fired ? lateSum / fired : 0.0, lateMax);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 3;
  const bool oneCpu = argc > 2 && std::string(argv[2]) == "one-cpu";
  if (cycles <= 0 || (argc > 2 && !oneCpu)) {
    std::fprintf(stderr, "usage: %s [cycles] [one-cpu]\n", argv[0]);
    return 2;
  }
  // one-cpu: the window's thread and the simulator's on one processor, so that the simulated
  // line's wake-ups of the window (which a real line's adapter makes through an interrupt) do not
  // cross to another processor; in a virtual machine one that crosses to an idle processor costs
  // tens to hundreds of microseconds, the machine's time and not the program's. Set before any
  // thread starts: they all inherit it.
  if (oneCpu) {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    std::printf("all threads on one processor\n");
#else
    std::printf("one-cpu is for Linux; all processors used\n");
#endif
  }
  bench::PrepareWindowBench();
  QApplication app(argc, argv);
  std::printf("%-28s %6s %10s %11s %11s\n", "6 ms tick", "ticks", "work", "late", "max");
  for (const auto work : {std::chrono::microseconds(50), std::chrono::microseconds(400)}) {
    TickLateness<QTimer>("QTimer (precise)", 500, work);
    TickLateness<ui::PreciseTimer>("deadline timer (window's)", 500, work);
  }
  std::printf("%4s %6s %7s %6s %11s %11s %7s %7s %11s %7s %11s %9s %9s %9s %9s\n", "kind", "baud",
              "monitor", "cycles", "nominal", "measured", "ratio", "net", "cpu/cycle", "cpu",
              "reply->req", "interval", "step", "late", "sim late");
  for (const auto& kind : kKinds) Measure(kind, 2400, cycles, false);
  std::vector<std::pair<char, double>> change;
  for (const auto& kind : kKinds) {
    const double without = Measure(kind, 19200, cycles, false);
    const double with = Measure(kind, 19200, cycles, true);
    if (without > 0 && with > 0) change.emplace_back(kind.letter, with / without);
  }
  for (const auto& [letter, ratio] : change)
    std::printf("%c at 19200: ratio with the monitor open / without = %.4f (%+.2f%%)\n", letter,
                ratio, 100.0 * (ratio - 1.0));
  return 0;
}
