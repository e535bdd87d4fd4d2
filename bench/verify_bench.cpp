// A verification point of 10 samples at 19200 baud, its reads back to back, against the line time
// of those reads (10 exchanges of an 8-character request and a 10-character reply). The simulated
// instrument answers without a turnaround, so the ratio is what the program and the port add to
// the line's own time. Prints the mean, fastest and slowest point over the runs and the ratio of
// the mean to the line time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "link/baud.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "sim/line_simulator.h"
#include "verification/verification.h"

namespace {

using namespace k5861;

// Applies nothing and asks nothing: the reference is taken as applied.
class NoPrompt : public verification::OperatorPrompt {
 public:
  bool ApplyReference(const verification::Point&, verification::Stage) override { return true; }
  bool ConfirmCalibration() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
    return 2;
  }
  constexpr int kBaud = 19200;
  constexpr int kSamples = 10;

  sim::LineSimulator line;
  line.SetTurnaround(std::chrono::microseconds(0));
  auto instrument = sim::Instrument::Make('U', 0);
  instrument.baudIndex = -1;
  instrument.SetApplied("U", 230.0);
  line.AddInstrument(instrument);
  std::string error;
  if (!line.Start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  LinkHooks hooks;
  hooks.portName = [&line] { return line.DevicePath(); };
  hooks.baudRate = [] { return kBaud; };
  Link link(hooks);
  try {
    link.OpenPort();
  } catch (const OperatorError& e) {
    std::fprintf(stderr, "%s: %s\n", line.DevicePath().c_str(), e.what());
    return 1;
  }

  const double lineMs = std::chrono::duration<double, std::milli>(
                            CharacterTime(kBaud, kSamples * (kRequestSize + kReplySize)))
                            .count();
  std::vector<double> ms;
  int measured = 0;
  NoPrompt prompt;
  for (int i = 0; i < runs; ++i) {
    verification::Record record;
    record.instrument = {0, kBaud, 'U', 1, std::nullopt};
    record.options.samples = kSamples;
    record.points.emplace_back(verification::Point{"U", 230.0});
    const auto start = Clock::now();
    verification::Run(link, record, prompt);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    measured += record.points[0].asFound && record.points[0].asFound->Measured() ? 1 : 0;
  }
  link.ClosePort();
  const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  std::printf("%6s %7s %5s %10s %10s %10s %10s %7s %8s\n", "baud", "samples", "runs", "line",
              "mean", "min", "max", "ratio", "measured");
  std::printf("%6d %7d %5d %8.2fms %8.2fms %8.2fms %8.2fms %7.3f %8d\n", kBaud, kSamples, runs,
              lineMs, mean, *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()), mean / lineMs, measured);
  return 0;
}
