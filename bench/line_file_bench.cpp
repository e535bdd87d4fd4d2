// k5861-cli backup and apply against the line simulator at 19200 baud, each over its floor:
//   - backup of 8 instruments (one of each kind and three more): its wall time over the line time
//     of its exchanges (the identification, one a stored setting, one a text character: 18
//     characters of 10 bits each), and over that plus the simulator's turnaround an exchange;
//   - apply of a full set to one voltmeter (three settings, 32 characters, a new rate and a new
//     address): its wall time over the write pauses and the line time of the writes and the
//     read-backs (plant::ApplyFloorMs), the reading of the line before the plan included in the
//     wall time; and over that floor plus the reading's line time.
// Usage: k5861_line_file_bench (run it pinned with `taskset -c 0` and unpinned)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "lines/lines_config.h"
#include "plant/held.h"
#include "plant/plan.h"
#include "sim/line_simulator.h"

namespace {

using namespace k5861;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 19200;
constexpr int kTurnaroundUs = 1000;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double ExchangeMs() { return 18 * 10 * 1000.0 / kBaud; }

bool Started(sim::LineSimulator& line) {
  line.SetTurnaround(std::chrono::microseconds(kTurnaroundUs));
  std::string error;
  if (line.Start(&error)) return true;
  std::fprintf(stderr, "simulator: %s\n", error.c_str());
  return false;
}

int Backup(const std::filesystem::path& folder) {
  sim::LineSimulator line;
  const char kinds[] = "IUFPQUIP";
  std::string addresses;
  int exchanges = 0;
  for (int i = 0; i < 8; ++i) {
    auto instrument = sim::Instrument::Make(kinds[i], static_cast<std::uint8_t>(i + 1));
    instrument.baudIndex = 8;
    line.AddInstrument(instrument);
    addresses += (addresses.empty() ? "" : ",") + std::to_string(i + 1);
    exchanges += plant::HeldReadExchanges(static_cast<std::uint8_t>(kinds[i]));
  }
  if (!Started(line)) return 1;
  std::ostringstream out, err;
  const std::string file = (folder / "backup.toml").string();
  const auto begin = Clock::now();
  const int code = cli::RunCli({"backup", "--port", line.DevicePath(), "--baud", "19200",
                                "--address", addresses, "--out", file, "--quiet"},
                               {out, err, false, false});
  const double wall = Ms(Clock::now() - begin);
  if (code != 0) {
    std::fprintf(stderr, "backup: exit %d %s\n", code, err.str().c_str());
    return 1;
  }
  const double floor = exchanges * ExchangeMs();
  const double withTurnaround = floor + exchanges * kTurnaroundUs / 1000.0;
  std::printf("backup of 8 instruments at 19200 baud: %d exchanges, %.1f ms\n", exchanges, wall);
  std::printf("  over the line time of its exchanges (%.1f ms): %.3f (goal at most 1.10)\n", floor,
              wall / floor);
  std::printf("  over that and the simulator's turnaround (%.1f ms): %.3f\n", withTurnaround,
              wall / withTurnaround);
  return 0;
}

int Apply(const std::filesystem::path& folder) {
  sim::LineSimulator line;
  auto voltmeter = sim::Instrument::Make('U', 3);
  voltmeter.baudIndex = 8;
  line.AddInstrument(voltmeter);
  if (!Started(line)) return 1;
  const std::string file = (folder / "apply.toml").string();
  const std::string text = "[[line]]\nport = \"" + line.DevicePath() +
                           "\"\nbaud = 19200\n[[line.instrument]]\naddress = 4\nfrom = 3\n"
                           "baud = 9600\nKn = 61\nUmin = 170\nUmax = 260\ntext = \"" +
                           std::string(32, 'x') + "\"\n";
  std::ofstream(file, std::ios::binary) << text;
  // The floor of this plan (computed on a copy of the line's instrument, not on the line).
  std::string error;
  const auto config = lines::ParseLinesConfig(text, file, &error);
  if (!config) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  plant::Plan plan;
  plant::InstrumentPlan instrument;
  instrument.now = {3, kBaud};
  instrument.target = {4, 9600};
  instrument.settings.resize(3);
  instrument.text = std::string(32, 'x');
  instrument.moveRate = instrument.moveAddress = true;
  plan.instruments.push_back(instrument);
  const double floor = plant::ApplyFloorMs(plan);

  std::ostringstream out, err;
  const auto begin = Clock::now();
  const int code =
      cli::RunCli({"apply", file, "--quiet", "--format", "csv"}, {out, err, false, false});
  const double wall = Ms(Clock::now() - begin);
  if (code != 0) {
    std::fprintf(stderr, "apply: exit %d %s%s\n", code, err.str().c_str(), out.str().c_str());
    return 1;
  }
  std::printf("apply of a full set (3 settings, 32 characters, rate, address): %.1f ms\n", wall);
  std::printf(
      "  over its floor (write pauses, writes' and read-backs' line time, %.1f ms): %.3f "
      "(goal at most 1.05)\n",
      floor, wall / floor);
  // The plan reads the voltmeter before any write: its exchanges' line time on top.
  const double withRead = floor + plant::HeldReadExchanges('U') * ExchangeMs();
  std::printf("  over that and the line time of the plan's reading of the line (%.1f ms): %.3f\n",
              withRead, wall / withRead);
  return 0;
}

}  // namespace

int main() {
  const auto folder = std::filesystem::temp_directory_path() / "k5861_line_file_bench";
  std::filesystem::create_directories(folder);
  const int code = Backup(folder) + Apply(folder);
  std::filesystem::remove_all(folder);
  return code == 0 ? 0 : 1;
}
