#include "cli/app.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/language.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "link/baud.h"
#include "version/version.h"

namespace k5861::cli {
namespace {

std::vector<SubcommandInfo>& Registry() {
  static std::vector<SubcommandInfo> registry;
  return registry;
}

std::string RatesText() {
  std::string text;
  for (const int rate : kBaudRates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text;
}

}  // namespace

bool RegisterCommand(SubcommandInfo info) {
  Registry().push_back(std::move(info));
  return true;
}

std::vector<SubcommandInfo> RegisteredCommands() {
  std::vector<SubcommandInfo> commands = Registry();
  std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  return commands;
}

namespace {

// The options every subcommand takes, before the subcommand's name.
void AddCommonOptions(CLI::App& app, CommonOptions& options) {
  app.add_option("--port", options.port,
                 "Serial port: a device path (/dev/ttyUSB0), a name in /dev/serial/by-id, or COMn")
      ->type_name("PATH");
  app.add_option("--baud", options.baud, "Line speed: " + RatesText() + " (default 2400)")
      ->type_name("N")
      ->check(OneOf(kBaudRates));
  app.add_option("--address", options.address,
                 "Instrument address 0..255 (default 0); a subcommand that takes a list of "
                 "addresses takes it here too")
      ->type_name("A")
      ->check(InRange(0, 255));
  app.add_option("--format", options.format,
                 "Output: table, csv or jsonl (default: table on a terminal, csv otherwise)")
      ->type_name("FORMAT")
      ->check(OneOf({"table", "csv", "jsonl"}));
  app.add_flag("--quiet", options.quiet, "No progress or notes on stderr (errors still)");
  app.add_flag("--trace", options.trace,
               "Every request and reply on stderr as the traffic monitor shows it: time, TX/RX, "
               "bytes, meaning, failure");
  app.add_flag("--force", options.force,
               "Write past the plausibility checks (min above max, a ratio or an applied "
               "calibration value of 0 or below, address 250, an address or rate already "
               "taken)");
  app.add_flag("--raw-text", options.rawText,
               "The user text as its 32 stored characters, trailing spaces included");
  app.add_option("--lang", options.lang,
                 "Language of messages, kind names and headers: ru or en (default: the "
                 "locale's)")
      ->type_name("LANG")
      ->check(OneOf({"ru", "en"}));
}

// The common options as a subcommand's help lists them, from their definitions in `app`.
std::string CommonOptionsText(const CLI::App& app) {
  std::string text = "Common options (before or after the subcommand):\n";
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name(false, true);
    if (name.empty() || name.find("--help") != std::string::npos || name == "--version") continue;
    std::string left = "  " + name;
    if (!option->get_type_name().empty() && option->get_expected_max() > 0)
      left += " " + option->get_type_name();
    if (left.size() < 20) left.append(20 - left.size(), ' ');
    text += left + " " + option->get_description() + "\n";
  }
  return text;
}

std::string ExitCodesText() {
  std::string text = "Exit codes:\n";
  for (const auto& [code, meaning] : kExitCodeTable)
    text += std::string("  ") + code + "  " + meaning + "\n";
  return text;
}

// Where the first argument that is neither an option nor an option's value stands: the
// subcommand's name as the user typed it (args.size() when there is none).
std::size_t FirstWordAt(const CLI::App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("-", 0) != 0) return i;
    if (arg.find('=') != std::string::npos) continue;
    const CLI::Option* option = app.get_option_no_throw(arg);
    if (option != nullptr && option->get_expected_max() > 0) ++i;  // its value
  }
  return args.size();
}

std::string FirstWord(const CLI::App& app, const std::vector<std::string>& args) {
  const std::size_t at = FirstWordAt(app, args);
  return at < args.size() ? args[at] : std::string();
}

// A subcommand with an --address of its own (a list of addresses, or all) takes the one given
// before its name too: "--address 3,40 export" is read as "export --address 3,40".
std::vector<std::string> AddressToItsSubcommand(const CLI::App& app,
                                                std::vector<std::string> args) {
  const std::size_t at = FirstWordAt(app, args);
  if (at == args.size()) return args;
  const auto named =
      app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(args[at]); });
  if (named.empty() || named.front()->get_option_no_throw("--address") == nullptr) return args;
  std::vector<std::string> before, moved;
  for (std::size_t i = 0; i < at; ++i) {
    if (args[i] == "--address" && i + 1 < at) {
      moved.insert(moved.end(), {args[i], args[i + 1]});
      ++i;
    } else if (args[i].rfind("--address=", 0) == 0) {
      moved.push_back(args[i]);
    } else {
      before.push_back(args[i]);
    }
  }
  before.push_back(args[at]);
  before.insert(before.end(), moved.begin(), moved.end());
  before.insert(before.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  return before;
}

// The value of --lang among `args` ("--lang ru" or "--lang=ru") before they are parsed: the
// options' own checks speak while they are, and a fault may stand before --lang. Empty when it
// is not there.
std::string LangOption(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) return args[i + 1];
    if (args[i].rfind("--lang=", 0) == 0) return args[i].substr(7);
  }
  return {};
}

// The apps whose options were on the command line: the subcommands chosen, the innermost first
// ("cuts record", then "cuts"), then the program itself.
void AddParsedApps(CLI::App& app, std::vector<CLI::App*>& apps) {
  for (CLI::App* sub : app.get_subcommands({}))
    if (sub->parsed()) AddParsedApps(*sub, apps);
  apps.push_back(&app);
}
std::vector<CLI::App*> ParsedApps(CLI::App& app) {
  std::vector<CLI::App*> apps;
  AddParsedApps(app, apps);
  return apps;
}

// The option named `word` ("--port", or "--port=x" for its name) in one of the parsed apps.
const CLI::Option* OptionNamed(const std::vector<CLI::App*>& apps, const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  for (const CLI::App* app : apps)
    if (const CLI::Option* option = app->get_option_no_throw(name)) return option;
  return nullptr;
}

// A fault CLI11 found, said in the run's language from what the parser holds and the arguments
// as typed: the option names and values as given. CLI11 words its faults into a text only; its
// type tells which fault it is, and the parts come from the parser, never from that text. A
// fault whose parts the parser does not tell keeps CLI11's words.
std::string SayParseFault(CLI::App& app, const std::vector<std::string>& args,
                          const CLI::Error& error) {
  const std::vector<CLI::App*> apps = ParsedApps(app);
  // The checks' refusals are said by the checks themselves (option_checks.h).
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::vector<std::string> extras;
    for (CLI::App* parsed : apps)
      for (const std::string& extra : parsed->remaining()) extras.push_back(extra);
    if (extras.empty()) return error.what();
    // Listed from the last to the first, as CLI11 lists them.
    std::string listed;
    for (auto extra = extras.rbegin(); extra != extras.rend(); ++extra)
      listed += (listed.empty() ? "" : " ") + *extra;
    return extras.size() > 1 ? Say("The following arguments were not expected: %1", {listed})
                             : Say("The following argument was not expected: %1", {listed});
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    for (CLI::App* parsed : apps)
      for (const CLI::Option* option : parsed->get_options())
        if (option->get_required() && option->count() == 0)
          return Say("%1 is required", {option->get_name()});
    return error.what();
  }
  const bool excludes = dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr;
  if (excludes || dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    for (CLI::App* parsed : apps)
      for (const CLI::Option* option : parsed->get_options()) {
        if (option->count() == 0) continue;
        for (const CLI::Option* other : excludes ? option->get_excludes() : option->get_needs())
          if ((other->count() > 0) == excludes)
            return Say(excludes ? "%1 excludes %2" : "%1 requires %2",
                       {option->get_name(), other->get_name()});
      }
    return error.what();
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // The option whose values do not convert: its conversion fails again when it is run again
    // (the options before it convert as they did).
    for (CLI::App* parsed : apps)
      for (CLI::Option* option : parsed->get_options()) {
        if (option->count() == 0) continue;
        try {
          option->run_callback();
        } catch (const CLI::ConversionError&) {
          std::string values;
          for (const std::string& value : option->results())
            values += (values.empty() ? "" : ",") + value;
          return Say("Could not convert: %1 = %2", {option->get_name(), values});
        } catch (const CLI::Error&) {
        }
      }
    return error.what();
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // Too many values, or too few, for an option that takes a fixed number (at least one).
    for (CLI::App* parsed : apps)
      for (const CLI::Option* option : parsed->get_options()) {
        const auto count = static_cast<int>(option->results().size());
        if (count == 0 || option->get_multi_option_policy() != CLI::MultiOptionPolicy::Throw)
          continue;
        const int least = std::max(option->get_items_expected_min(), 1);
        const int most = std::max(option->get_items_expected_max(), 1);
        if (count > most)
          return Say("%1: At Most %2 required but received %3",
                     {option->get_name(), std::to_string(most), std::to_string(count)});
        if (count < least)
          return Say("%1: At least %2 required but received %3",
                     {option->get_name(), std::to_string(least), std::to_string(count)});
      }
    // A value missing: the last option typed that takes one and got none, at the end of the
    // line or before the next option.
    for (std::size_t i = args.size(); i-- > 0;) {
      const CLI::Option* option = OptionNamed(apps, args[i]);
      if (option == nullptr || args[i].find('=') != std::string::npos ||
          option->get_items_expected_min() < 1 || option->count() > 0)
        continue;
      if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) continue;
      return Say("%1: %2 required %3 missing",
                 {option->get_name(), std::to_string(option->get_items_expected_min()),
                  option->get_type_name()});
    }
    return error.what();
  }
  return error.what();
}

// The message for a command line CLI11 could not parse, in the run's language: in English
// CLI11's own; in Russian the fault said again with its parts, and the pointer to the help.
std::string ParseFailureText(CLI::App& app, const std::vector<std::string>& args,
                             const CLI::App* failed, const CLI::Error& error) {
  if (CurrentLanguage() == Language::English) return CLI::FailureMessage::simple(failed, error);
  std::string text = SayParseFault(app, args, error) + "\n";
  if (failed->get_help_ptr() != nullptr)
    text += Say("Run with %1 for more information.", {failed->get_help_ptr()->get_name()}) + "\n";
  return text;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, Streams streams, LinkHooks hooks) {
  CLI::App app{
      "Talks to the digital panel instruments of a serial line without a window: lists "
      "the ports, identifies, searches the line, polls, serves readings for monitoring, "
      "and runs the service operations.",
      kProgramName};
  app.set_version_flag("--version", std::string(kProgramName) + " " + K5861_VERSION);
  app.require_subcommand(0, 1);
  app.fallthrough();
  bool helpAll = false;
  app.add_flag("--help-all", helpAll, "Help of the program and of every subcommand");

  // The language from the start: the options' own checks speak while the line is parsed. Set
  // again from the parsed --lang below.
  UseLanguage(ChooseLanguage(LangOption(args)));
  CommonOptions options;
  AddCommonOptions(app, options);
  const std::string commonText = CommonOptionsText(app);

  // Every subcommand gets its own object, so that options bind to fresh members on every run.
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
  std::vector<std::string> ownFooters;  // a subcommand's footer without the common options
  for (const auto& info : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(info.name, info.summary);
    auto command = info.make();
    command->AddOptions(*sub);
    ownFooters.push_back(sub->get_footer());
    sub->footer((ownFooters.back().empty() ? "" : ownFooters.back() + "\n\n") + commonText);
    commands.emplace_back(sub, std::move(command));
  }

  // Set after the subcommands, which would take it over otherwise.
  app.footer(ExitCodesText());
  const std::vector<std::string> placed = AddressToItsSubcommand(app, args);
  app.failure_message([&app, &placed](const CLI::App* failed, const CLI::Error& error) {
    return ParseFailureText(app, placed, failed, error);
  });

  std::vector<std::string> reversed(placed.rbegin(), placed.rend());
  const auto finish = [&streams](const std::string& out, const std::string& err, int code) {
    streams.out << out;
    streams.err << err;
    try {
      FlushOutput(streams.out);
    } catch (const OutputClosed&) {
    } catch (const CliError& error) {
      streams.err << kProgramName << ": " << error.what() << '\n';
      code = error.Code();
    }
    streams.err.flush();
    return code;
  };
  const auto noSubcommand = [&] {
    UseLanguage(ChooseLanguage(options.lang));
    const std::string word = FirstWord(app, args);
    return finish(
        "",
        std::string(kProgramName) + ": " +
            (word.empty() ? Say("a subcommand is required (k5861-cli --help lists them)")
                          : Say("unknown subcommand '%1' (k5861-cli --help lists them)", {word})) +
            "\n",
        kExitUsage);
  };
  const auto chosen = [&] {
    for (auto& [sub, command] : commands)
      if (sub->parsed()) return true;
    return false;
  };
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // A word where the subcommand belongs is named, not reported as a stray argument.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !chosen())
      return noSubcommand();
    UseLanguage(ChooseLanguage(options.lang.empty() ? LangOption(args) : options.lang));
    std::ostringstream out, err;
    const int code = app.exit(error, out, err);
    return finish(out.str(), err.str(), code == 0 ? kExitDone : kExitUsage);
  }
  if (helpAll) {
    // The program's help lists the common options once; each subcommand's follows without them.
    std::string text = app.help();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      commands[i].first->footer(ownFooters[i]);
      text += "\n" + commands[i].first->help();
    }
    return finish(text, "", kExitDone);
  }
  if (!chosen()) return noSubcommand();
  options.addressGiven = app.get_option("--address")->count() > 0;

  UseLanguage(ChooseLanguage(options.lang));
  Session session(options, streams, std::move(hooks));
  try {
    for (auto& [sub, command] : commands)
      if (sub->parsed()) {
        const int code = command->Run(session);
        FlushOutput(streams.out);
        return code;
      }
    return kExitUsage;
  } catch (const OutputClosed&) {
    return kExitDone;
  } catch (const CliError& error) {
    streams.err << kProgramName << ": " << error.what() << '\n';
    streams.err.flush();
    return error.Code();
  }
}

}  // namespace k5861::cli
