// The command line's own texts (errors, refusals, progress) in the run's language: --lang ru,
// --lang en, and a Russian locale without --lang, through the command line's catalogue.
#include "cli/language.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli_fixture.h"
#include "link/baud.h"
#include "sim/instrument.h"

namespace k5861::cli::test {
namespace {

// Sets LC_ALL for its lifetime and puts back what was there.
class ScopedLcAll {
 public:
  // The old value is copied into a string before the variable changes, because the pointer from
  // getenv may no longer be valid after setenv.
  explicit ScopedLcAll(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    Set(value);
  }
  // An empty old_ means that the variable was not set, and it is removed again. A variable that
  // was set but empty comes back as empty, at least where setenv is used.
  ~ScopedLcAll() { Set(old_ ? old_->c_str() : nullptr); }
  // A copy would put the old value back a second time, possibly after somebody else had changed
  // the variable.
  ScopedLcAll(const ScopedLcAll&) = delete;
  ScopedLcAll& operator=(const ScopedLcAll&) = delete;

 private:
  static void Set(const char* value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, so this one call serves both cases.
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

// The two locale modes go without --lang, so they test the choice made from the environment. In
// the two --lang modes LC_ALL is left as the machine has it, and the option has to win over it.
enum class Mode { LangRu, LangEn, RussianLocale, EnglishLocale };

class LanguageTest : public CliTest {
 protected:
  // Runs k5861-cli with `args` in `mode`: --lang given, or none under LC_ALL=ru_RU.UTF-8 or
  // en_US.UTF-8. A port it opens is one onto `instant`, the line that takes no time.
  CliResult RunIn(Mode mode, std::vector<std::string> args) {
    // The optional keeps the changed LC_ALL alive until the function returns, that is, past
    // RunCli. An object made inside the if branch would put the old value back before the program
    // looked at it.
    std::optional<ScopedLcAll> locale;
    if (mode == Mode::RussianLocale)
      locale.emplace("ru_RU.UTF-8");
    else if (mode == Mode::EnglishLocale)
      locale.emplace("en_US.UTF-8");
    else
      args.insert(args.end(), {"--lang", mode == Mode::LangRu ? "ru" : "en"});
    std::ostringstream out, err;
    CliResult result;
    result.code = RunCli(args, {out, err, false, false},
                         k5861::test::InstantLineHooks(instant, nullptr, instantWaits));
    result.out = out.str();
    result.err = err.str();
    // The language is state of the whole process and RunCli leaves it as the run chose it. Without
    // this line a Russian run would change the texts of later tests.
    UseLanguage(Language::English);  // the next test starts from the fixture's language
    return result;
  }

  static inline int configs_ = 0;
};

sim::Instrument At19200(char kind, std::uint8_t address) {
  auto instrument = sim::Instrument::Make(kind, address, 1);
  instrument.baudIndex = BaudIndexOf(19200);
  instrument.drift = false;
  return instrument;
}

// Each case runs under --lang en, --lang ru and a Russian locale. The line is shared by all runs,
// which works because the cases are refused or find nobody, so no instrument is changed.
TEST_F(LanguageTest, OwnMessagesFollowTheLanguageOfTheRun) {
  instant.AddInstrument(At19200('U', 0));
  instant.AddInstrument(At19200('I', 1));
  instant.AddInstrument(At19200('X', 2));
  const std::string port = "instant";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // A negative code means that neither the exit code nor the program's name at the start is
    // checked. The progress line needs this, as it comes before the final message.
    int code;
    std::string english;
    std::string russian;
  };
  // The texts are fragments looked for in the error output. The scans ask addresses 3 and 4, which
  // are free because the instruments sit at 0, 1 and 2; two addresses at one rate give "2 of 2".
  // The scan for a silent line has --quiet, so that no progress text stands before its message.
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
      {"a silent address",
       {"identify", "--address", "7", "--baud", "19200", "--port", port},
       1,
       "k5861-cli: no answer from address 7 at 19200 baud (k5861-cli scan searches the line)",
       "k5861-cli: нет ответа от адреса 7 на 19200 бод (k5861-cli scan ищет прибор на линии)"},
      {"nothing to write",
       {"write", "--baud", "19200", "--port", port},
       2,
       "nothing to write: give --new-address",
       "нечего записывать: укажите --new-address"},
      {"a field the kind lacks",
       {"write", "--kn", "5", "--address", "1", "--baud", "19200", "--port", port},
       2,
       "the ammeter has no voltage transformer ratio (--kn); nothing written",
       "амперметр: нет коэффициента трансформации напряжения (--kn); ничего не записано"},
      {"no number",
       {"write", "--kt", "nan", "--baud", "19200", "--port", port},
       2,
       "--kt nan: not a number the instrument can hold; nothing sent",
       "--kt nan: не число, которое может хранить прибор; ничего не отправлено"},
      {"too large",
       {"write", "--max", "1e300", "--baud", "19200", "--port", port},
       2,
       "--max 1e+300: too large for the wire (at most 32767 x 2^127); nothing sent",
       "--max 1e+300: слишком велико для линии (не больше 32767 x 2^127); ничего не отправлено"},
      {"an unknown kind",
       {"poll", "--address", "2", "--baud", "19200", "--port", port},
       5,
       "the instrument at address 2 names itself X, a kind this program does not know",
       "прибор по адресу 2 называет себя X — такого вида программа не знает"},
      {"a text too long, in the plural",
       {"text", "write", std::string(33, 'x'), "--baud", "19200", "--port", port},
       2,
       "the text has 33 characters, the instrument keeps 32; nothing sent",
       "в тексте 33 символа, прибор хранит 32; ничего не отправлено"},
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
      if (c.code >= 0) {
        EXPECT_EQ(r.code, c.code) << r.err;
      }
      const std::string& expected = mode == Mode::LangEn ? c.english : c.russian;
      // The other language's text must be missing as well. Finding the expected one alone would
      // not notice a message printed in both languages.
      const std::string& other = mode == Mode::LangEn ? c.russian : c.english;
      EXPECT_NE(r.err.find(expected), std::string::npos) << static_cast<int>(mode) << ": " << r.err;
      EXPECT_EQ(r.err.find(other), std::string::npos) << static_cast<int>(mode) << ": " << r.err;
      // Errors and refusals name the program first, in every language.
      if (c.code >= 0) {
        EXPECT_EQ(r.err.rfind("k5861-cli: ", 0), 0u) << r.err;
      }
    }
  }
}

// The option errors, the command line parser's own (CLI11's) and the lines' configuration file's,
// under a Russian and an English locale and with --lang ru: Russian there, and in English exactly
// as before, the option names, values, file, line and key kept as typed.
TEST_F(LanguageTest, OptionAndConfigurationErrorsFollowTheLocale) {
  instant.AddInstrument(At19200('U', 0));
  const std::string port = "instant";
  // The name carries a number from configs_, and the expected messages contain the full path, so
  // it is built before the table of cases.
  const std::string config = (std::filesystem::temp_directory_path() /
                              ("k5861-cli-language-" + std::to_string(++configs_) + ".toml"))
                                 .string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string toml;  // when not empty: written to `config`, and --config names it
    std::string english;
    std::string russian;
    // The parser's errors start with the option or the fault itself and end with a pointer to the
    // help. The program's own start with its name and have no such pointer.
    bool parser;  // CLI11's fault: the pointer to the help follows
  };
  const Case cases[] = {
      {"an unknown option",
       {"identify", "--bogus", "--port", port},
       "",
       "The following argument was not expected: --bogus",
       "лишний аргумент: --bogus",
       true},
      {"two stray arguments",
       {"identify", "x", "x", "--port", port},
       "",
       "The following arguments were not expected: x x",
       "лишние аргументы: x x",
       true},
      {"a missing value",
       {"identify", "--port"},
       "",
       "--port: 1 required PATH missing",
       "--port: не хватает значения PATH (нужно 1)",
       true},
      {"a number out of range",
       {"identify", "--address", "300", "--port", port},
       "",
       "--address: Value 300 not in range 0 to 255",
       "--address: значение 300 вне диапазона 0..255",
       true},
      {"a value of no set",
       {"identify", "--format", "xml", "--port", port},
       "",
       "--format: xml not in {table,csv,jsonl}",
       "--format: «xml» нет среди {table,csv,jsonl}",
       true},
      {"a word for a number",
       {"adc", "--channel", "1", "--count", "many", "--port", port},
       "",
       "--count: Value many not in range 1 to 1000000",
       "--count: значение many вне диапазона 1..1000000",
       true},
      {"an option's own check",
       {"poll", "--count", "abc", "--port", port},
       "",
       "--count: 'abc' is not a whole number (1 or more)",
       "--count: «abc» — не целое число (1 или больше)",
       true},
      {"a time that is none",
       {"poll", "--duration", "inf", "--port", port},
       "",
       "--duration: 'inf' is no time: give seconds above 0",
       "--duration: «inf» — не время: укажите секунды больше 0",
       true},
      {"two options that exclude each other",
       {"poll", "--count", "2", "--duration", "5", "--port", port},
       "",
       "--count excludes --duration",
       "--count несовместим с --duration",
       true},
      {"a required option left out",
       {"adc", "--count", "5", "--port", port},
       "",
       "--channel is required",
       "--channel обязателен",
       true},
      {"two stray words, listed as the parser lists them",
       {"identify", "a", "b", "--port", port},
       "",
       "The following arguments were not expected: b a",
       "лишние аргументы: b a",
       true},
      {"an option given twice",
       {"identify", "--port", port, "--port", port},
       "",
       "--port: At Most 1 required but received 2",
       "--port: допустимо не больше 1 значений, получено: 2",
       true},
      {"a word for a value",
       {"calibrate", "--value", "abc", "--port", port},
       "",
       "Could not convert: --value = abc",
       "--value: значение «abc» не распознано",
       true},
      {"a value missing at the end",
       {"identify", "--port", port, "--format"},
       "",
       "--format: 1 required FORMAT:{table,csv,jsonl} missing",
       "--format: не хватает значения FORMAT:{table,csv,jsonl} (нужно 1)",
       true},
      {"a rate of no set",
       {"identify", "--baud", "1234", "--port", port},
       "",
       "--baud: 1234 not in {110,150,300,600,1200,2400,4800,9600,19200}",
       "--baud: «1234» нет среди {110,150,300,600,1200,2400,4800,9600,19200}",
       true},
      {"a required word left out",
       {"cuts", "record", "--port", port},
       "",
       "N is required",
       "N обязателен",
       true},
      {"--listen of export",
       {"export", "--listen", "127.0.0.1:x", "--port", port},
       "",
       "k5861-cli: --listen: '127.0.0.1:x' is no HOST:PORT (port 0..65535)",
       "k5861-cli: --listen: «127.0.0.1:x» — не HOST:PORT (порт 0..65535)",
       false},
      {"--listen of modbus",
       {"modbus", "--listen", "[::1]:70000", "--port", port},
       "",
       "k5861-cli: --listen: '[::1]:70000' is no HOST:PORT (port 0..65535)",
       "k5861-cli: --listen: «[::1]:70000» — не HOST:PORT (порт 0..65535)",
       false},
      {"--max-connections",
       {"modbus", "--max-connections", "0", "--port", port},
       "",
       "k5861-cli: --max-connections: 1..",
       "k5861-cli: --max-connections: допустимо 1..",
       false},
      {"--idle-timeout",
       {"modbus", "--idle-timeout", "0", "--port", port},
       "",
       "k5861-cli: --idle-timeout: 0.001..86400 seconds",
       "k5861-cli: --idle-timeout: допустимо 0.001..86400 секунд",
       false},
      {"--allow",
       {"modbus", "--allow", "plant/24", "--port", port},
       "",
       "k5861-cli: --allow: 'plant/24' is no network (an IPv4 or IPv6 address is expected before "
       "the /)",
       "k5861-cli: --allow: «plant/24» — не сеть (перед / ожидается адрес IPv4 или IPv6)",
       false},
      {"--bauds",
       {"scan", "--bauds", "300,7", "--port", port},
       "",
       "k5861-cli: --bauds: '7' is none of the nine rates",
       "k5861-cli: --bauds: «7» — не одна из девяти скоростей",
       false},
      {"an address list",
       {"export", "--address", "3,3", "--port", port},
       "",
       "k5861-cli: --address: address 3 is given twice",
       "k5861-cli: --address: адрес 3 указан дважды",
       false},
      {"a rate in the file",
       {"export"},
       "[[line]]\nport = \"" + port + "\"\naddresses = [1]\nbaud = 1234\n",
       "k5861-cli: " + config + ":4: line[1].baud: 1234 is none of the nine rates (110 ... 19200)",
       "k5861-cli: " + config +
           ":4: line[1].baud: 1234 — не одна из девяти скоростей (110 ... 19200)",
       false},
      {"a key of no line",
       {"modbus"},
       "[[line]]\nport = \"" + port + "\"\nspeed = 2400\naddresses = [1]\n",
       "k5861-cli: " + config + ":3: line[1].speed: unknown key (a line takes name, port, baud",
       "k5861-cli: " + config +
           ":3: line[1].speed: неизвестный ключ (у линии бывают name, port, baud",
       false},
      {"an address out of range in the file",
       {"export"},
       "[[line]]\nport = \"" + port + "\"\naddresses = [1, 256]\n",
       "k5861-cli: " + config + ":3: line[1].addresses: 256 is outside 0..255",
       "k5861-cli: " + config + ":3: line[1].addresses: 256 вне диапазона 0..255",
       false},
      {"a TOML syntax error in the file",
       {"export"},
       "[[line]]\nport = \"" + port + "\naddresses = [1]\n",
       "k5861-cli: " + config + ":2: TOML syntax error (",
       "k5861-cli: " + config + ":2: ошибка синтаксиса TOML (",
       false},
      {"a file without lines",
       {"export"},
       "listen = \"127.0.0.1:0\"\n",
       "k5861-cli: " + config + ": no line: add a [[line]] table with its port and addresses",
       "k5861-cli: " + config +
           ": нет ни одной линии: добавьте таблицу [[line]] с портом и адресами",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is built once per case and RunIn takes it by value, so the --lang it adds does not
    // stay for the next mode.
    std::vector<std::string> args = c.args;
    if (!c.toml.empty()) {
      // The stream is a temporary, so the file is written out and closed at the end of this
      // statement, before the program opens it. Each case overwrites what the one before left.
      // Binary mode keeps the line ends as they are given.
      std::ofstream(config, std::ios::binary) << c.toml;
      args.insert(args.end(), {"--config", config});
    }
    // --lang ru counts wherever it stands, after the fault too.
    for (const Mode mode : {Mode::EnglishLocale, Mode::RussianLocale, Mode::LangRu}) {
      // After an option that wants a value, "--lang" would be that value.
      if (mode == Mode::LangRu && args.back().rfind("--", 0) == 0) continue;
      // The English run gets its language from the locale, not from --lang en, so these texts also
      // show that an English locale leaves the parser's wording alone. Cases that end in an option
      // without its value are run under the two locales only.
      const bool english = mode == Mode::EnglishLocale;
      const CliResult r = RunIn(mode, args);
      EXPECT_EQ(r.code, 2) << r.err;
      const std::string& expected = english ? c.english : c.russian;
      const std::string& other = english ? c.russian : c.english;
      // Position 0 is required, not just a hit: nothing may stand before the message. For the
      // program's own errors that includes its name, which is part of the expected text.
      EXPECT_EQ(r.err.find(expected), 0u) << english << ": " << r.err;
      EXPECT_EQ(r.err.find(other), std::string::npos) << english << ": " << r.err;
      if (c.parser) {
        EXPECT_NE(r.err.find(english ? "\nRun with --help for more information.\n"
                                     : "\nПодробнее: --help.\n"),
                  std::string::npos)
            << r.err;
      }
    }
    EXPECT_TRUE(Wire().empty()) << "sent on a refused command line";
  }
  // One path serves all cases, so a single removal is enough.
  std::filesystem::remove(config);
}

// Russian says a count in one of three forms, chosen by its last two digits; English in one of
// two.
TEST(CliSay, CountsTakeTheirLanguagesPluralForm) {
  // %n takes the count and %1 the first of the other arguments, here the 32. The two English forms
  // are passed in, while the three Russian ones come from the catalogue.
  const std::string one = "the text has %n character, the instrument keeps %1; nothing sent";
  const std::string other = "the text has %n characters, the instrument keeps %1; nothing sent";
  struct Case {
    long long count;
    const char* russian;  // the noun's form
    const char* english;
  };
  // In Russian 21 and 101 go with 1, but 11 and 111 do not: a number ending in 11 to 14 takes the
  // third form whatever its last digit. So 2, 33 and 44 give символа, while 12, 14 and 112 give
  // символов. English has the singular for 1 alone, so 21 and 101 are plural there.
  const Case cases[] = {
      {1, "символ", "character"},      {21, "символ", "characters"},
      {101, "символ", "characters"},   {2, "символа", "characters"},
      {33, "символа", "characters"},   {44, "символа", "characters"},
      {0, "символов", "characters"},   {5, "символов", "characters"},
      {11, "символов", "characters"},  {12, "символов", "characters"},
      {14, "символов", "characters"},  {111, "символов", "characters"},
      {112, "символов", "characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string n = std::to_string(c.count);
    // Both languages are tried with the same count, so a wrong form in one of them is reported
    // with the number from the trace.
    UseLanguage(Language::Russian);
    EXPECT_EQ(SayCount(one, other, c.count, {"32"}),
              "в тексте " + n + " " + c.russian + ", прибор хранит 32; ничего не отправлено");
    UseLanguage(Language::English);
    EXPECT_EQ(SayCount(one, other, c.count, {"32"}),
              "the text has " + n + " " + c.english + ", the instrument keeps 32; nothing sent");
  }
  // A text the catalogue has no forms for stays English, its count in place.
  UseLanguage(Language::Russian);
  // The English plural rule applies to such a text even though the run is Russian: 3 takes the
  // second form.
  EXPECT_EQ(SayCount("%n thing", "%n things", 3), "3 things");
  // The language outlives the test, so it is put back to English for whatever runs next in this
  // process.
  UseLanguage(Language::English);
}

TEST(CliSay, AnOutputThatFailsIsSaidInTheLanguageOfTheRun) {
  for (const auto& [language, says] :
       {std::pair{Language::Russian, "не удаётся записать вывод: поток не принял данные"},
        std::pair{Language::English, "cannot write the output: the stream refused it"}}) {
    UseLanguage(language);
    std::ostringstream out;
    // The stream is marked as failed before it is used, as it would be after an earlier write that
    // was lost. The flush has to look at that state and not only at its own result.
    out.setstate(std::ios::badbit);
    // With errno at 0 there is no system error to name, so the message falls back to saying that
    // the stream refused the data. A value left over from an earlier call could put an unrelated
    // reason there.
    errno = 0;
    try {
      FlushOutput(out);
      // This is reached only if FlushOutput returns normally. It reports the missing exception
      // without ending the loop, so the second language is still tried.
      ADD_FAILURE() << "a stream that took nothing went unnoticed";
    } catch (const CliError& error) {
      EXPECT_EQ(error.Code(), kExitOutputFailed);
      EXPECT_EQ(std::string(error.what()), says);
    }
  }
  UseLanguage(Language::English);
}

TEST(CliSay, PlacesEachArgumentOnceAndKeepsUnknownTextsEnglish) {
  UseLanguage(Language::Russian);
  // The second argument is itself the text %2 and has to come out unchanged: what has been put in
  // is not searched for places again. Replacing one number after another over the whole text could
  // break this.
  EXPECT_EQ(Say("%1 of %2", {"3", "%2"}), "3 из %2");
  EXPECT_EQ(Say("a text no catalogue holds: %1", {"x"}), "a text no catalogue holds: x");
  UseLanguage(Language::English);
  EXPECT_EQ(Say("%1 of %2", {"3", "7"}), "3 of 7");
  // A place without an argument stays visible as %2. Too short a list neither fails nor leaves a
  // gap in the text.
  EXPECT_EQ(Say("%1 elapsed, %2 left", {"0:01"}), "0:01 elapsed, %2 left");
}

}  // namespace
}  // namespace k5861::cli::test
