// k5861-sim: instruments on a simulated serial line, for trying the program without hardware.
//
// Prints the device to open (one line on stdout) and answers on it until SIGINT or SIGTERM.

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "link/baud.h"
#include "version/version.h"
#include "sim/line_simulator.h"
#include "sim/scenario.h"

namespace {

using k5861::sim::Instrument;
using k5861::sim::LineSimulator;

constexpr const char* kUsage =
    "usage: k5861-sim [--kind K] [--address N] [--firmware N] [--baud RATE|any] [--drift]\n"
    "                 [--scenario FILE] [--echo] [--help] [--version]\n"
    "\n"
    "Simulates instruments on a serial line behind a pseudo-terminal and prints the device\n"
    "the program should open. Runs until interrupted (Ctrl+C) or terminated.\n"
    "\n"
    "  --kind K         instrument kind: I, U, F, P, Q (any other letter: an unknown kind)\n"
    "  --address N      line address 0..255 (default 0)\n"
    "  --firmware N     firmware version 0..255 (default 1)\n"
    "  --baud RATE      the rate it listens at: 110 ... 19200, or any (default 2400)\n"
    "  --drift          live readings wander slowly\n"
    "  --scenario FILE  instruments, faults and timing from a scenario file\n"
    "  --echo           print every request and reply to stderr in hex\n"
    "  --version        print the program's version and exit\n"
    "\n"
    "--kind, --address, --firmware and --baud describe one instrument; giving one of them a\n"
    "second time starts the next instrument, so several instruments are written as\n"
    "  k5861-sim --kind P --address 1 --kind U --address 2\n"
    "Without --kind, --address or a scenario one wattmeter (P) at address 0 is simulated.\n";

// One instrument of the command line: the options seen so far for it.
struct Group {
  std::optional<char> kind;
  std::optional<int> address;
  std::optional<int> version;
  std::optional<int> baudIndex;
  bool drift = false;
  bool Empty() const { return !kind && !address && !version && !baudIndex && !drift; }
};

bool ParseNumber(std::string_view text, int low, int high, int* out) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value < low ||
      value > high)
    return false;
  *out = value;
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "k5861-sim: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Group> groups(1);
  std::vector<std::string> scenarios;
  bool echo = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("k5861-sim %s\n", K5861_VERSION);
      return 0;
    }
    if (arg == "--echo") {
      echo = true;
      continue;
    }
    if (arg == "--drift") {
      groups.back().drift = true;
      continue;
    }
    const bool takesValue = arg == "--kind" || arg == "--address" || arg == "--firmware" ||
                            arg == "--baud" || arg == "--scenario";
    if (!takesValue) return Fail("unknown option '" + std::string(arg) + "' (see --help)");
    if (i + 1 >= argc) return Fail(std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];

    Group* g = &groups.back();
    auto next = [&](bool alreadySet) {
      if (alreadySet) {
        groups.emplace_back();
        g = &groups.back();
      }
    };
    int number = 0;
    if (arg == "--scenario") {
      scenarios.emplace_back(value);
    } else if (arg == "--kind") {
      if (value.size() != 1) return Fail("--kind takes one letter, got '" + std::string(value) + "'");
      next(g->kind.has_value());
      g->kind = value[0];
    } else if (arg == "--address") {
      if (!ParseNumber(value, 0, 255, &number))
        return Fail("--address must be 0..255, got '" + std::string(value) + "'");
      next(g->address.has_value());
      g->address = number;
    } else if (arg == "--firmware") {
      if (!ParseNumber(value, 0, 255, &number))
        return Fail("--firmware must be 0..255, got '" + std::string(value) + "'");
      next(g->version.has_value());
      g->version = number;
    } else if (arg == "--baud") {
      int index = -1;
      if (value != "any") {
        if (!ParseNumber(value, 1, 1'000'000, &number) ||
            (index = k5861::BaudIndexOf(number)) < 0)
          return Fail("--baud must be one of 110 150 300 600 1200 2400 4800 9600 19200 or any, got '" +
                      std::string(value) + "'");
      }
      next(g->baudIndex.has_value());
      g->baudIndex = index;
    }
  }

  LineSimulator sim;
  sim.SetEcho(echo);
  for (const auto& path : scenarios) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail("cannot read the scenario " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!k5861::sim::LoadScenario(text.str(), sim, &error)) return Fail(path + ": " + error);
  }
  if (groups.size() == 1 && groups[0].Empty() && !scenarios.empty())
    groups.clear();  // the scenario says it all
  for (const auto& g : groups) {
    Instrument inst = Instrument::Make(g.kind.value_or('P'),
                                       static_cast<std::uint8_t>(g.address.value_or(0)),
                                       static_cast<std::uint8_t>(g.version.value_or(1)));
    if (g.baudIndex) inst.baudIndex = *g.baudIndex;
    inst.drift = g.drift;
    sim.AddInstrument(inst);
  }

  // The signals are taken synchronously below; blocked before the worker starts, so it
  // inherits the mask and never sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  if (!sim.Start(&error)) return Fail("cannot create the pseudo-terminal: " + error);
  std::printf("%s\n", sim.DevicePath().c_str());
  std::fflush(stdout);

  int exitCode = 0;
  for (;;) {
    const timespec slice{0, 200'000'000};
    const int sig = sigtimedwait(&stopSignals, nullptr, &slice);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (!sim.Running()) {
      std::fprintf(stderr, "k5861-sim: the port has vanished, stopping\n");
      exitCode = 1;
      break;
    }
  }
  sim.Stop();
  return exitCode;
}
