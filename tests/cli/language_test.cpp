// The command line's own texts (errors, refusals, progress) in the run's language: --lang ru,
// --lang en, and a Russian locale without --lang, through the command line's catalogue.
#include "cli/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli_fixture.h"
#include "link/baud.h"
#include "sim/instrument.h"

namespace k5861::cli::test {
namespace {

// Sets LC_ALL for its lifetime and puts back what was there.
class ScopedLcAll {
 public:
  explicit ScopedLcAll(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    Set(value);
  }
  ~ScopedLcAll() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedLcAll(const ScopedLcAll&) = delete;
  ScopedLcAll& operator=(const ScopedLcAll&) = delete;

 private:
  static void Set(const char* value) {
#ifdef _WIN32
    _putenv_s("LC_ALL", value != nullptr ? value : "");
#else
    if (value != nullptr)
      setenv("LC_ALL", value, 1);
    else
      unsetenv("LC_ALL");
#endif
  }
  std::optional<std::string> old_;
};

enum class Mode { LangRu, LangEn, RussianLocale };

class LanguageTest : public CliTest {
 protected:
  // Runs k5861-cli with `args` in `mode`: --lang given, or none under LC_ALL=ru_RU.UTF-8.
  CliResult RunIn(Mode mode, std::vector<std::string> args) {
    std::optional<ScopedLcAll> locale;
    if (mode == Mode::RussianLocale)
      locale.emplace("ru_RU.UTF-8");
    else
      args.insert(args.end(), {"--lang", mode == Mode::LangRu ? "ru" : "en"});
    std::ostringstream out, err;
    CliResult result;
    result.code = RunCli(args, {out, err, false, false});
    result.out = out.str();
    result.err = err.str();
    UseLanguage(Language::English);  // the next test starts from the fixture's language
    return result;
  }
};

sim::Instrument At19200(char kind, std::uint8_t address) {
  auto instrument = sim::Instrument::Make(kind, address, 1);
  instrument.baudIndex = BaudIndexOf(19200);
  instrument.drift = false;
  return instrument;
}

TEST_F(LanguageTest, OwnMessagesFollowTheLanguageOfTheRun) {
  StartLine({At19200('U', 0)});
  const std::string port = line.DevicePath();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string english;
    std::string russian;
  };
  const Case cases[] = {
      {"an error",
       {"bogus"},
       2,
       "unknown subcommand 'bogus' (k5861-cli --help lists them)",
       "неизвестная подкоманда «bogus» (k5861-cli --help перечисляет подкоманды)"},
      {"an error without a port",
       {"identify"},
       2,
       "no port given: --port PATH",
       "не указан порт: --port PATH"},
      {"a refusal",
       {"write", "--max", "100", "--min", "200", "--baud", "19200", "--port", port},
       2,
       "--min 200 is above --max 100; nothing sent (--force writes it anyway)",
       "--min 200 больше --max 100; ничего не отправлено (--force записывает всё равно)"},
      {"a refusal to calibrate",
       {"calibrate", "--value", "1", "--ia", "--baud", "19200", "--port", port},
       2,
       "the instrument would be recalibrated: add --yes to go on; nothing sent",
       "прибор будет перекалиброван: добавьте --yes, чтобы продолжить; ничего не отправлено"},
      {"a silent line",
       {"scan", "--quick", "--from", "3", "--to", "4", "--bauds", "19200", "--quiet", "--port",
        port},
       1,
       "k5861-cli: no instrument answered",
       "k5861-cli: ни один прибор не ответил"},
      {"a progress line",
       {"scan", "--quick", "--from", "3", "--to", "4", "--bauds", "19200", "--format", "csv",
        "--port", port},
       -1,
       "scan: 2 of 2, ",
       "scan: 2 из 2, прошло "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Mode mode : {Mode::LangEn, Mode::LangRu, Mode::RussianLocale}) {
      const CliResult r = RunIn(mode, c.args);
      if (c.code >= 0) EXPECT_EQ(r.code, c.code) << r.err;
      const std::string& expected = mode == Mode::LangEn ? c.english : c.russian;
      const std::string& other = mode == Mode::LangEn ? c.russian : c.english;
      EXPECT_NE(r.err.find(expected), std::string::npos) << static_cast<int>(mode) << ": " << r.err;
      EXPECT_EQ(r.err.find(other), std::string::npos) << static_cast<int>(mode) << ": " << r.err;
      // Errors and refusals name the program first, in every language.
      if (c.code >= 0) EXPECT_EQ(r.err.rfind("k5861-cli: ", 0), 0u) << r.err;
    }
  }
}

TEST(CliSay, PlacesEachArgumentOnceAndKeepsUnknownTextsEnglish) {
  UseLanguage(Language::Russian);
  EXPECT_EQ(Say("%1 of %2", {"3", "%2"}), "3 из %2");
  EXPECT_EQ(Say("a text no catalogue holds: %1", {"x"}), "a text no catalogue holds: x");
  UseLanguage(Language::English);
  EXPECT_EQ(Say("%1 of %2", {"3", "7"}), "3 of 7");
  EXPECT_EQ(Say("%1 elapsed, %2 left", {"0:01"}), "0:01 elapsed, %2 left");
}

}  // namespace
}  // namespace k5861::cli::test
