// How long one Transact takes against the line simulator, compared with its nominal duration:
// the wait after the request plus the line time of the 10-character reply. Prints, per rate,
// the mean, fastest and slowest measured time and the ratio of the mean to the nominal time.
// The wait after the request already spans the request and the reply on the line (18
// characters), so a healthy exchange ends soon after it; the last column compares the mean
// with that wait alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "link/baud.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "sim/line_simulator.h"

int main(int argc, char** argv) {
  using namespace k5861;
  using Clock = std::chrono::steady_clock;
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 20;
  if (repetitions <= 0) {
    std::fprintf(stderr, "usage: %s [repetitions]\n", argv[0]);
    return 2;
  }

  sim::LineSimulator line;
  auto instrument = sim::Instrument::Make('U', 1);
  instrument.baudIndex = -1;  // answers at every rate
  line.AddInstrument(instrument);
  std::string error;
  if (!line.Start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }

  std::printf("%6s %5s %10s %10s %10s %10s %8s %6s %9s\n", "baud", "runs", "nominal", "mean", "min",
              "max", "ratio", "good", "over wait");
  for (const int baud : {2400, 19200}) {
    LinkHooks hooks;
    hooks.portName = [&line] { return line.DevicePath(); };
    hooks.baudRate = [baud] { return baud; };
    Link link(hooks);
    try {
      link.OpenPort();
    } catch (const OperatorError& e) {
      std::fprintf(stderr, "%s: %s\n", line.DevicePath().c_str(), e.what());
      return 1;
    }
    const double replyLineMs =
        std::chrono::duration<double, std::milli>(CharacterTime(baud, kReplySize)).count();
    const double nominalMs = TransactWaitMs(baud) + replyLineMs;
    std::vector<double> ms;
    int good = 0;
    for (int i = 0; i < repetitions; ++i) {
      const auto start = Clock::now();
      good += link.Transact(1, kCmdReadVoltage) ? 1 : 0;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    link.ClosePort();
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("%6d %5d %8.2fms %8.2fms %8.2fms %8.2fms %8.3f %6d %9.3f\n", baud, repetitions,
                nominalMs, mean, *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), mean / nominalMs, good,
                mean / TransactWaitMs(baud));
  }
  return 0;
}
