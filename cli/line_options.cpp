/*
 * Turns the options shared by the line-polling subcommands into line configurations, and keeps the
 * engine running on them. The lines come either from a configuration file or from the session's
 * port, rate and addresses; in both cases Adjust lays the command line's options over them.
 * ServeLines then blocks until an interrupt and, on a reload request, has the file read again with
 * the same adjustments, so options given at start still hold after a reload.
 */
#include "cli/line_options.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "cli/exit_codes.h"
#include "cli/language.h"
#include "lines/line_reload.h"
#include "traffic/traffic_words.h"

namespace k5861::cli {
namespace {

// The longest time an option of seconds takes: a year, far below where a double or the clock
// would lose its way.
constexpr double kMaxSeconds = 366.0 * 24 * 3600;

// Rounds to the nearest millisecond: 1.5 gives 1500. The longest time allowed is 31622400000 ms,
// more than 32 bits hold, hence llround.
std::chrono::milliseconds Milliseconds(double seconds) {
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// The command line's options over a line of the file (or of the common options).
void Adjust(const LineOptions& options, lines::LineConfig& line) {
  // The option can only switch fast polling on; a line whose file entry already asks for it keeps
  // it without --fast.
  line.fast = line.fast || options.fast;
  ApplyCycleOptions(options.cycle, line.cycle);
}

}  // namespace

CLI::Validator SecondsValidator() {
  // The validator's answer is the error message, and an empty string accepts the value.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double seconds = 0;
        try {
          std::size_t used = 0;
          seconds = std::stod(text, &used);
          // stod stops at the first character it can't use: "5x" yields 5 with one of two
          // characters used, and is refused here. Text without a number, or one too large for a
          // double, throws instead.
          if (used != text.size()) return Say("'%1' is not a number of seconds", {text});
        } catch (const std::exception&) {
          return Say("'%1' is not a number of seconds", {text});
        }
        // stod also reads "nan" and "inf". NaN compares false with both limits below, so without
        // this test it would be accepted.
        if (!std::isfinite(seconds)) return Say("'%1' is no time: give seconds above 0", {text});
        if (seconds <= 0) return Say("'%1': give seconds above 0", {text});
        if (seconds > kMaxSeconds) return Say("'%1': at most a year (31622400 s)", {text});
        return {};
      },
      "S");
}

// `designedByDefault` changes the help texts only; the plan that the options are applied to comes
// from the caller of ApplyCycleOptions.
void AddCycleOptions(CLI::App& app, CycleOptions& options, bool designedByDefault) {
  const std::string cycle =
      designedByDefault ? " (default: the designed cycle, every group every cycle)" : "";
  auto* settings =
      app.add_option("--settings-every", options.settingsEvery,
                     "Read the setpoints and ratios at identification and then every S seconds, "
                     "the measurements every cycle (default 60 with a monitoring cycle)" +
                         cycle)
          ->type_name("S")
          ->check(SecondsValidator());
  auto* text = app.add_option("--text-every", options.textEvery,
                              "Read the user text at identification and then every S seconds "
                              "(default 600 with a monitoring cycle)" +
                                  cycle)
                   ->type_name("S")
                   ->check(SecondsValidator());
  auto* designed =
      app.add_flag("--designed-cycle", options.designed,
                   "Read every group every cycle, the user text included, as the window does" +
                       std::string(designedByDefault ? " (the default)" : ""));
  // The parser refuses the flag together with either period, so the early return in
  // ApplyCycleOptions drops no period given on the command line.
  designed->excludes(settings)->excludes(text);
}

void ApplyCycleOptions(const CycleOptions& options, CyclePlan& plan) {
  if (options.designed) {
    plan.designed = true;
    return;
  }
  if (!options.settingsEvery && !options.textEvery) return;
  // A period makes sense only in a monitoring cycle, so a designed plan is first replaced by one
  // with the default periods: --settings-every 30 alone then gives 30 s for the settings and 10
  // minutes for the text. A plan that is already monitoring keeps the period not given.
  if (plan.designed)
    plan = CyclePlan::Monitoring(std::chrono::seconds(60), std::chrono::minutes(10));
  if (options.settingsEvery) plan.settingsEvery = Milliseconds(*options.settingsEvery);
  if (options.textEvery) plan.textEvery = Milliseconds(*options.textEvery);
}

// `fileKeys` goes into the help of --config only. That --config can't be combined with --port or
// --address is checked in LinesFromOptions, not by the parser.
void AddLineOptions(CLI::App& app, LineOptions& options, const std::string& fileKeys) {
  app.add_flag("--fast", options.fast,
               "Poll each exchange back to back, at line speed (default: paced as the window)");
  app.add_option("--address", options.addresses,
                 "The instruments of the line: an address, a list such as 3,40,200, or all "
                 "(what a scan at the rate finds at start); default: the common --address")
      ->type_name("LIST");
  app.add_option("--config", options.config,
                 "A file of lines (TOML: [[line]] tables with " + fileKeys +
                     "), in place of --port, --baud and --address")
      ->type_name("FILE");
  AddCycleOptions(app, options.cycle, false);
}

ChosenLines LinesFromOptions(const Session& session, const LineOptions& options) {
  std::string error;
  ChosenLines chosen;
  if (!options.config.empty()) {
    if (!session.Options().port.empty() || !options.addresses.empty())
      throw CliError(kExitUsage,
                     Say("--config names the lines: leave out --port and --address (or the file)"));
    auto loaded = lines::LoadLinesConfig(options.config, &error);
    if (!loaded) throw CliError(kExitUsage, error);
    for (lines::LineConfig& line : loaded->lines) {
      // ServeLines repeats these two steps for each reload; a change to one place belongs in the
      // other too, or a reloaded line would differ from the same line at start.
      line.port = ResolvePortName(line.port);
      Adjust(options, line);
    }
    chosen.lines = std::move(loaded->lines);
    chosen.listen = std::move(loaded->listen);
    chosen.prometheus = std::move(loaded->prometheus);
    chosen.modbus = std::move(loaded->modbus);
    chosen.mqtt = std::move(loaded->mqtt);
    return chosen;
  }
  if (session.Options().port.empty())
    throw CliError(kExitUsage,
                   Say("no port given: --port PATH or --config FILE (k5861-cli ports lists them)"));
  lines::LineConfig line;
  line.port = session.PortPath();
  line.baud = session.Baud();
  Adjust(options, line);
  if (options.addresses.empty()) {
    // Without a list the line has one instrument, at the session's common address.
    line.instruments.push_back({session.Address()});
  } else {
    const auto selection = lines::ParseAddressList(options.addresses, &error);
    if (!selection) throw CliError(kExitUsage, "--address: " + error);
    line.allAddresses = selection->all;
    for (const std::uint8_t address : selection->addresses) line.instruments.push_back({address});
  }
  chosen.lines.push_back(std::move(line));
  return chosen;
}

lines::EngineOptions ServiceEngineOptions(Session& session, lines::LineLog& log) {
  lines::EngineOptions options;
  if (!session.Quiet()) options.events = log.Sink();
  if (session.Options().trace) {
    // One recorder a line, so that a reply is decoded against its own line's request.
    auto recorders = std::make_shared<std::map<std::string, TrafficRecorder>>();
    // Shared pointers, because a std::function may be copied: its copies then use the same
    // recorders and the same lock. `err` is a plain pointer, so the session must outlive these
    // options.
    auto mutex = std::make_shared<std::mutex>();
    const auto start = std::chrono::steady_clock::now();
    std::ostream* err = &session.Err();
    options.trace = [recorders, mutex, start, err](const std::string& line,
                                                   const TrafficEvent& event) {
      // One lock covers both the map, which gains a recorder at a line's first event, and the
      // output, so records of different lines don't mix.
      std::lock_guard lock(*mutex);
      const auto record =
          (*recorders)[line].Record(event, std::chrono::steady_clock::now() - start);
      *err << line << ": " << MonitorText(record) << '\n';
      err->flush();
    };
  }
  return options;
}

void ServeLines(Session& session, const LineOptions& options, lines::LineEngine& engine,
                lines::LineLog& log,
                const std::function<std::string(const std::vector<lines::LineConfig>&)>& check) {
  lines::ReloadSource source;
  source.path = options.config;
  // `options` is held by reference; this is sound because `source` is used only within this call.
  source.adjust = [&options](lines::LineConfig& line) {
    line.port = ResolvePortName(line.port);
    Adjust(options, line);
  };
  source.check = check;
  AcceptReloadSignal();
  // The hour only bounds a single wait: when it passes without a request, the loop just waits
  // again.
  while (!WaitForInterrupt(std::chrono::hours(1))) {
    if (!TakeReloadRequest()) continue;
    // Without a file the lines come from the options: there is nothing to read again.
    if (!options.config.empty())
      lines::ReloadLines(engine, source, session.Quiet() ? lines::LineEventSink{} : log.Sink());
  }
}

}  // namespace k5861::cli
