// k5861-sim: instruments on a simulated serial line, for trying the program without hardware.
//
// Prints the device to open (one line on stdout) and answers on it until SIGINT or SIGTERM.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "link/baud.h"
#include "link/channel_value.h"
#include "sim/factory.h"
#include "sim/line_simulator.h"
#include "sim/scenario.h"
#include "version/version.h"

namespace {

using k5861::sim::Instrument;
using k5861::sim::LineSimulator;

// One instrument of the command line: the options seen so far for it.
struct Group {
  // An unset field means the option was not given, which is how main recognises a repeated option.
  // The defaults P, 0 and 1 are filled in only when the instrument is built.
  std::optional<char> kind;
  std::optional<int> address;
  std::optional<int> version;
  // Unset leaves the built instrument at its own rate, while -1 is a set value and stands for
  // "any"; test has_value(), not the sign.
  std::optional<int> baudIndex;
  bool drift = false;
  std::vector<k5861::ChannelValue> applied;     // --apply CH=VALUE
  std::vector<k5861::ChannelValue> gainErrors;  // --gain-error CH=PCT
  bool fresh = false;                           // --new: as it leaves the factory
  // Has to test each field of the group: main drops a lone empty group when a scenario is given,
  // so an option left out here would be lost without a word.
  bool Empty() const {
    return !kind && !address && !version && !baudIndex && !drift && !fresh && applied.empty() &&
           gainErrors.empty();
  }
};

// Checks "CH=NUMBER" for CLI11 (the channel is checked against the kind later).
std::string ChannelValueCheck(const std::string& text) {
  // CLI11 takes an empty string as "accepted" and other text as the error message. What passes
  // here parses, so main dereferences the later result without testing it.
  return k5861::ParseChannelValue(text) ? std::string()
                                        : "expected CH=NUMBER (e.g. Ua=230), got '" + text + "'";
}

// Puts the lines "CH=VALUE" of standard input on the bench while the line runs: each on the
// first instrument that measures the channel. False once the input has ended.
bool TakeBenchInput(LineSimulator& sim, std::string& pending) {
  // Reads once per call, at most 256 bytes, and would block on an idle input, so main calls it
  // only after poll reports something. A line may arrive in parts; `pending` keeps the unfinished
  // end between calls.
  char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  // Zero is the end of input and ends bench input for good, as does a read error; only an
  // interrupted read lets it go on. A last line without a newline stays in `pending` and is not
  // applied.
  if (n <= 0) return n < 0 && errno == EINTR;
  pending.append(buffer, static_cast<std::size_t>(n));
  // With "Ua=230\nI=" in `pending`, "Ua=230" is applied and "I=" waits for the next read.
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto parsed = k5861::ParseChannelValue(line);
    bool taken = false;
    if (parsed) {
      sim.WithInstruments([&](std::vector<Instrument>& instruments) {
        for (auto& inst : instruments)
          if (!taken) taken = inst.SetApplied(parsed->channel, parsed->value);
      });
    }
    // A line that does not parse ends up here as well, since `taken` stays false. The loop then
    // goes on with the next line.
    if (!taken) std::fprintf(stderr, "k5861-sim: no instrument measures '%s'\n", line.c_str());
  }
  return true;
}

// Returns the exit status 2 so that main can write `return Fail(...)`; status 1 is kept for a port
// that vanishes while running.
int Fail(const std::string& message) {
  std::fprintf(stderr, "k5861-sim: %s\n", message.c_str());
  return 2;
}

// What --baud takes: each of the nine rates, or "any".
std::vector<std::string> RateWords() {
  // Built from kBaudRates, the same table the rates come from elsewhere, so a rate added there is
  // accepted by --baud and shown in its error text without a change here.
  std::vector<std::string> words;
  for (const int rate : k5861::kBaudRates) words.push_back(std::to_string(rate));
  words.push_back("any");
  return words;
}

// The baud index of RATE, or -1 for "any".
int BaudIndexOfText(const std::string& text) {
  // std::stoi throws on text that is not a number; the IsMember check on --baud lets only the
  // words of RateWords come this far.
  return text == "any" ? -1 : k5861::BaudIndexOf(std::stoi(text));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Simulates instruments on a serial line behind a pseudo-terminal and prints the device\n"
      "the program should open. Runs until interrupted (Ctrl+C) or terminated.\n\n"
      "--kind, --address, --firmware and --baud describe one instrument; giving one of them a\n"
      "second time starts the next instrument, so several instruments are written as\n"
      "  k5861-sim --kind P --address 1 --kind U --address 2\n"
      "Without --kind, --address or a scenario one wattmeter (P) at address 0 is simulated.",
      "k5861-sim"};
  app.set_version_flag("--version", std::string("k5861-sim ") + K5861_VERSION,
                       "Print the program's version and exit");
  std::vector<std::string> kinds, bauds, scenarios, appliedTexts, gainTexts;
  bool benchInput = false;
  std::vector<int> addresses, versions;
  bool echo = false;
  // Each use of the option takes one value. Without allow_extra_args(false) a vector option would
  // go on swallowing the words after it.
  app.add_option("--kind", kinds,
                 "Instrument kind: I, U, F, P, Q (any other letter: an unknown kind)")
      ->type_name("K")
      ->allow_extra_args(false)
      ->check([](const std::string& value) {
        // Also turns down an empty value, so taking character [0] of the stored text below is
        // valid.
        return value.size() == 1 ? std::string() : "--kind takes one letter, got '" + value + "'";
      });
  // The range check is what makes the later cast to std::uint8_t lossless; the same holds for
  // --firmware.
  app.add_option("--address", addresses, "Line address 0..255 (default 0)")
      ->type_name("N")
      ->allow_extra_args(false)
      ->check(CLI::Range(0, 255));
  app.add_option("--firmware", versions, "Firmware version 0..255 (default 1)")
      ->type_name("N")
      ->allow_extra_args(false)
      ->check(CLI::Range(0, 255));
  app.add_option("--baud", bauds, "The rate it listens at: 110 ... 19200, or any (default 2400)")
      ->type_name("RATE")
      ->allow_extra_args(false)
      ->check(CLI::IsMember(RateWords()));
  CLI::Option* drift = app.add_flag("--drift")->description("Live readings wander slowly");
  CLI::Option* apply =
      app.add_option("--apply", appliedTexts,
                     "A value applied to a channel as the main window names it (Ua=230, I=5, "
                     "F=50): the instrument reads it times its gain; a calibration at a reference "
                     "makes it read the reference for what is applied")
          ->type_name("CH=VALUE")
          ->allow_extra_args(false)
          ->check(ChannelValueCheck);
  CLI::Option* gainError =
      app.add_option("--gain-error", gainTexts,
                     "The channel's gain error in percent (Ua=1.5 reads 1.5 % high)")
          ->type_name("CH=PCT")
          ->allow_extra_args(false)
          ->check(ChannelValueCheck);
  app.add_flag("--bench-input", benchInput,
               "Read lines CH=VALUE from standard input while running: the value applied to "
               "that channel of the first instrument measuring it changes");
  CLI::Option* fresh = app.add_flag("--new")->description(
      "A new instrument as it leaves the factory: address 0, 2400 baud, ratios 1, setpoints "
      "0, the text blank (--address and --baud still move it)");
  app.add_option("--scenario", scenarios, "Instruments, faults and timing from a scenario file")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_flag("--echo", echo, "Print every request and reply to stderr in hex");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version end well; a mistake in the options is bad usage.
    return app.exit(error) == 0 ? 0 : 2;
  }

  // The options in the order given: a value for a part of the instrument already set starts
  // the next instrument.
  std::vector<Group> groups(1);
  // parse_order tells only which option came next, so each counter marks the next unused value of
  // its vector. For `--kind P --address 1 --kind U --address 2` the first two fill group 0, the
  // second --kind finds a kind already set and opens group 1, and address 2 lands there.
  std::size_t kindAt = 0, addressAt = 0, versionAt = 0, baudAt = 0, applyAt = 0, gainAt = 0;
  for (const CLI::Option* option : app.parse_order()) {
    Group* g = &groups.back();
    const auto next = [&](bool alreadySet) {
      if (alreadySet) {
        // Growing the vector may move its elements, so `g` has to be taken again before anything
        // is written through it.
        groups.emplace_back();
        g = &groups.back();
      }
    };
    const std::string name = option->get_name();
    if (name == "--kind") {
      next(g->kind.has_value());
      g->kind = kinds.at(kindAt++)[0];
    } else if (name == "--address") {
      next(g->address.has_value());
      g->address = addresses.at(addressAt++);
    } else if (name == "--firmware") {
      next(g->version.has_value());
      g->version = versions.at(versionAt++);
    } else if (name == "--baud") {
      next(g->baudIndex.has_value());
      g->baudIndex = BaudIndexOfText(bauds.at(baudAt++));
    } else if (option == drift) {
      // --drift, --apply, --gain-error and --new do not start an instrument; they go to the group
      // open at that point. In `--drift --kind P --kind U` the drift belongs to P, as P fills the
      // group that --drift was put in.
      g->drift = true;
    } else if (option == apply) {
      g->applied.push_back(*k5861::ParseChannelValue(appliedTexts.at(applyAt++)));
    } else if (option == gainError) {
      g->gainErrors.push_back(*k5861::ParseChannelValue(gainTexts.at(gainAt++)));
    } else if (option == fresh) {
      g->fresh = true;
    }
  }

  LineSimulator sim;
  sim.SetEcho(echo);
  // Scenarios are applied in the order given and before the command line's instruments, so an
  // error in one ends the program before a device is created.
  for (const auto& path : scenarios) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail("cannot read the scenario " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    if (!k5861::sim::LoadScenario(text.str(), sim, &error)) return Fail(path + ": " + error);
  }
  // `--scenario f` alone adds nothing to the file's instruments, `--scenario f --kind U` adds a U
  // beside them, and without a scenario the empty group becomes the default P at address 0.
  if (groups.size() == 1 && groups[0].Empty() && !scenarios.empty())
    groups.clear();  // the scenario says it all
  for (const auto& g : groups) {
    Instrument inst =
        g.fresh ? k5861::sim::NewInstrument(g.kind.value_or('P'),
                                            static_cast<std::uint8_t>(g.version.value_or(1)))
                : Instrument::Make(g.kind.value_or('P'),
                                   static_cast<std::uint8_t>(g.address.value_or(0)),
                                   static_cast<std::uint8_t>(g.version.value_or(1)));
    // NewInstrument takes no address, so a given one is set afterwards; Make has already received
    // it.
    if (g.fresh && g.address) inst.address = static_cast<std::uint8_t>(*g.address);
    if (g.baudIndex) inst.baudIndex = *g.baudIndex;
    inst.drift = g.drift;
    // The channel can be checked only now, because --apply may stand before the --kind it belongs
    // to.
    for (const auto& [channel, value] : g.applied)
      if (!inst.SetApplied(channel, value))
        return Fail("--apply " + channel + ": kind " + std::string(1, inst.kind) +
                    " measures no such channel");
    for (const auto& [channel, percent] : g.gainErrors)
      if (!inst.SetGainError(channel, percent))
        return Fail("--gain-error " + channel + ": kind " + std::string(1, inst.kind) +
                    " measures no such channel");
    sim.AddInstrument(inst);
  }

  // The signals are taken synchronously below; blocked before the worker starts, so it
  // inherits the mask and never sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A stop signal that arrives during Start stays pending and is taken by the first sigtimedwait,
  // so the run still ends through Stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  if (!sim.Start(&error)) return Fail("cannot create the pseudo-terminal: " + error);
  std::printf("%s\n", sim.DevicePath().c_str());
  // Standard output to a pipe is buffered in full; without the flush a script waiting for the
  // device name would get it only at exit.
  std::fflush(stdout);

  int exitCode = 0;
  std::string benchPending;
  for (;;) {
    if (benchInput) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      // poll also reports a closed input. The read then returns 0 and benchInput goes false, which
      // stops the polling while the simulation runs on.
      if (poll(&input, 1, 0) > 0) benchInput = TakeBenchInput(sim, benchPending);
    }
    // The slice bounds how long a bench line or a vanished port can go unnoticed: 50 ms with bench
    // input, 200 ms without.
    const timespec slice{0, benchInput ? 50'000'000 : 200'000'000};
    // Returns -1 when the slice passes without a signal, which matches neither test, so the loop
    // checks the port and goes round again.
    const int sig = sigtimedwait(&stopSignals, nullptr, &slice);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (!sim.Running()) {
      std::fprintf(stderr, "k5861-sim: the port has vanished, stopping\n");
      exitCode = 1;
      // Leaves the loop instead of returning, so Stop runs on this way out too.
      break;
    }
  }
  sim.Stop();
  return exitCode;
}
