// k5861-cli scan --quick --all --bauds all against the line simulator with three instruments
// (at the first, a middle and the last address, each listening at every rate), rate by rate:
//   - the wall time over the physical floor: for every address, the request's 8 characters and
//     the reply's first character, 10 bits each, plus the reply wait;
//   - the wall time over the search's own time for as many silent addresses (its wait after the
//     request, two reads' total time-outs and the wait between them, computed), per rate and
//     over all nine.
// A rate's time runs from its first request to the next rate's first request (the last one to
// the end of the run), from the simulator's log.
// Usage: k5861_survey_bench [addresses 3..256] [reply wait ms] [rates: all, or a list as
// 9600,19200]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "link/baud.h"
#include "service/survey.h"
#include "sim/line_simulator.h"

namespace {

using namespace k5861;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int addresses = argc > 1 ? std::atoi(argv[1]) : 256;
  const int replyWaitMs = argc > 2 ? std::atoi(argv[2]) : service::kDefaultReplyWaitMs;
  const std::string bauds = argc > 3 ? argv[3] : "all";
  std::vector<int> rates;
  if (bauds == "all") {
    rates.assign(kBaudRates.begin(), kBaudRates.end());
  } else {
    std::istringstream list(bauds);
    for (std::string item; std::getline(list, item, ',');) rates.push_back(std::atoi(item.c_str()));
  }
  if (addresses < 3 || addresses > 256 || replyWaitMs < 0 ||
      replyWaitMs > service::kMaxReplyWaitMs) {
    std::fprintf(stderr, "usage: %s [addresses 3..256] [reply wait ms] [rates]\n", argv[0]);
    return 2;
  }
  sim::LineSimulator line;
  for (const int address : {0, addresses / 2, addresses - 1}) {
    auto instrument = sim::Instrument::Make("PUI"[address % 3], static_cast<std::uint8_t>(address));
    instrument.baudIndex = -1;  // at every rate
    line.AddInstrument(instrument);
  }
  std::string error;
  if (!line.Start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }

  std::ostringstream out, err;
  const auto begin = Clock::now();
  const int code =
      cli::RunCli({"scan", "--port", line.DevicePath(), "--quick", "--all", "--bauds", bauds,
                   "--from", "0", "--to", std::to_string(addresses - 1), "--reply-wait",
                   std::to_string(replyWaitMs), "--quiet", "--format", "csv"},
                  {out, err, false, false});
  const auto end = Clock::now();
  if (code != 0) {
    std::fprintf(stderr, "k5861-cli scan: exit %d %s\n", code, err.str().c_str());
    return 1;
  }
  int hits = -1;  // the header
  for (const char c : out.str()) hits += c == '\n';
  if (hits != 3 * static_cast<int>(rates.size()))
    std::fprintf(stderr, "not every instrument was found at every rate:\n%s", out.str().c_str());

  // Where each rate begins in the log.
  std::map<int, Clock::time_point> firstAt;
  for (const auto& entry : line.Requests())
    if (!firstAt.count(entry.baud)) firstAt[entry.baud] = entry.firstByte;

  std::printf(
      "scan --quick --all --bauds %s: %d addresses, reply wait %d ms, %d hits "
      "(3 instruments at every rate)\n",
      bauds.c_str(), addresses, replyWaitMs, hits);
  std::printf("%6s  %12s  %12s  %12s  %8s  %12s  %8s\n", "baud", "measured ms", "floor ms",
              "search ms", "/floor", "quiet ms", "/search");
  double measuredAll = 0, floorAll = 0, searchAll = 0;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    const int baud = rates[i];
    if (!firstAt.count(baud)) {
      std::fprintf(stderr, "no request at %d baud\n", baud);
      return 1;
    }
    const auto to = i + 1 < rates.size() ? firstAt[rates[i + 1]] : end;
    const double measured = Ms(to - firstAt[baud]);
    const double floor =
        addresses *
        (std::chrono::duration<double, std::milli>(CharacterTime(baud, 9)).count() + replyWaitMs);
    const double search = addresses * static_cast<double>(service::DesignedSilentAddressMs(baud));
    measuredAll += measured;
    floorAll += floor;
    searchAll += search;
    std::printf("%6d  %12.1f  %12.1f  %12.1f  %8.3f  %12d  %8.3f\n", baud, measured, floor, search,
                measured / floor, service::SurveyQuietMs(baud, replyWaitMs), measured / search);
  }
  const double wall = Ms(end - begin);
  std::printf("%6s  %12.1f  %12.1f  %12.1f  %8.3f  %12s  %8.3f\n", "all", measuredAll, floorAll,
              searchAll, measuredAll / floorAll, "", measuredAll / searchAll);
  std::printf("whole run %.1f ms: over the floor %.3f, over the search %.3f\n", wall,
              wall / floorAll, wall / searchAll);
  return 0;
}
