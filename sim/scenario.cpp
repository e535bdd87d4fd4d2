/*
 * Turns a line-based text into instruments, fault rules and a turnaround time for a LineSimulator.
 * LoadScenario takes the first word of each line as the directive and passes the rest to small
 * parsers, which report bad input by throwing ParseError. Directives that describe an instrument
 * change the one declared last, so their order in the text matters, while faults and the
 * turnaround may stand anywhere. The words are views into the caller's text and are used only
 * while it is being read.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "link/baud.h"
#include "link/cp866.h"
#include "sim/factory.h"

namespace k5861::sim {

namespace {

// Thrown inside the parser only; LoadScenario turns it into "line N: message".
struct ParseError {
  std::string message;
};

// Strips '\r' as well, so text with CRLF line ends parses like text with plain newlines.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A run of blanks counts as one separator, so no empty word comes out. The views point into the
// text behind s and must not outlive it.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A decimal or 0x-hexadecimal integer, optionally signed, within [low, high].
long long ParseInt(std::string_view text, long long low, long long high, std::string_view what) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  // The prefix counts only with something behind it: a bare "0x" stays decimal, stops at the 'x'
  // and is refused as not a whole number. The sign is already off, so "-0x10" gives -16.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // One sign at most: from_chars would take a second one ("--5") as part of the number, and
  // negating its most negative value overflows.
  long long value = 0;
  const auto* end = digits.data() + digits.size();
  // On overflow from_chars still moves ptr past all the digits, so a number that is too long but
  // well formed passes the next test and is reported as out of range, not as malformed.
  const auto result = std::from_chars(digits.data(), end, value, base);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' ||
      (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) ||
      result.ptr != end)
    throw ParseError{std::string(what) + ": '" + std::string(text) + "' is not a whole number"};
  // An overflow leaves value at 0, which could lie inside the range. The largest value fails the
  // check below instead: an address of 99999999999999999999 is reported as out of range 0..255.
  // This needs every caller's limits to be narrower than long long, as they are.
  if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<long long>::max();
  if (negative) value = -value;
  if (value < low || value > high) {
    throw ParseError{std::string(what) + ": " + std::string(text) + " is out of range " +
                     std::to_string(low) + ".." + std::to_string(high)};
  }
  return value;
}

double ParseReal(std::string_view text, std::string_view what) {
  std::string_view digits = text;
  // from_chars takes a leading '-' but no '+', so one plus is removed here.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  double value = 0;
  const auto* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, value);
  // After the plus of "+-5" is removed, from_chars would accept "-5"; the comparison with text[0]
  // catches that. A value too large for a double, such as 1e999, also ends here as not a number,
  // but "inf" and "nan" get through, so a caller with limits must test for them.
  if (digits.empty() || digits[0] == '+' || (digits[0] == '-' && text[0] == '+') ||
      result.ec != std::errc() || result.ptr != end)
    throw ParseError{std::string(what) + ": '" + std::string(text) + "' is not a number"};
  return value;
}

char ParseQuantity(std::string_view text) {
  if (text.size() == 1 && std::string_view("IUFPQ").find(text[0]) != std::string_view::npos)
    return text[0];
  throw ParseError{"quantity '" + std::string(text) + "' is not one of I U F P Q"};
}

char ParsePhase(std::string_view text) {
  // '-' is how the text writes phase 0, the single channel in a ReadingKey; '_' is a phase of its
  // own and is kept as the character.
  if (text == "-") return 0;
  if (text.size() == 1 && std::string_view("abc_").find(text[0]) != std::string_view::npos)
    return text[0];
  throw ParseError{"phase '" + std::string(text) + "' is not one of a b c _ -"};
}

// key=value words; every key must be one of `allowed`.
std::vector<std::pair<std::string_view, std::string_view>> KeyValues(
    const std::vector<std::string_view>& words, std::initializer_list<std::string_view> allowed) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  // Word 0 is the directive itself, so the settings start at 1.
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Splits at the first '=', so a value may contain another one or be empty; the callers'
    // parsers decide whether that is acceptable. A repeated key is kept in order, and in the
    // callers the later value wins.
    const auto eq = words[i].find('=');
    if (eq == std::string_view::npos || eq == 0)
      throw ParseError{"expected key=value, got '" + std::string(words[i]) + "'"};
    const auto key = words[i].substr(0, eq);
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      throw ParseError{"unknown setting '" + std::string(key) + "'"};
    out.emplace_back(key, words[i].substr(eq + 1));
  }
  return out;
}

void ExpectWords(const std::vector<std::string_view>& words, std::size_t count,
                 std::string_view usage) {
  // count includes the directive word.
  if (words.size() != count) throw ParseError{"expected: " + std::string(usage)};
}

Fault ParseFaultKind(std::string_view text) {
  struct Name {
    std::string_view name;
    Fault fault;
  };
  // The names are matched exactly, case included. A new entry must also be added to the list in
  // the error message below.
  static constexpr Name kNames[] = {
      {"silent", Fault::Silent},           {"badchecksum", Fault::BadChecksum},
      {"split", Fault::SplitReply},        {"short", Fault::ShortReply},
      {"garbage", Fault::TrailingGarbage}, {"vanish", Fault::Vanish},
      {"ignore", Fault::IgnoreRequest},    {"late", Fault::Late},
      {"otherkind", Fault::OtherKind},
  };
  for (const auto& n : kNames)
    if (n.name == text) return n.fault;
  throw ParseError{
      "fault kind '" + std::string(text) +
      "' is not one of silent badchecksum split short garbage vanish ignore late otherkind"};
}

Instrument ParseInstrument(const std::vector<std::string_view>& words) {
  char kind = 'P';
  long long address = 0, version = 1;
  // The settings may come in any order, so they are gathered before the instrument is built. The
  // optionals tell a setting that was left out from one given as 0, so the built instrument's own
  // value survives when the line does not name it.
  std::optional<int> baudIndex;
  std::optional<std::uint16_t> status;
  std::optional<long long> givenAddress;
  bool drift = false, blank = false, fresh = false;
  for (const auto& [key, value] : KeyValues(
           words, {"kind", "address", "version", "baud", "status", "drift", "blank", "new"})) {
    if (key == "kind") {
      if (value.size() != 1)
        throw ParseError{"kind must be one letter, got '" + std::string(value) + "'"};
      kind = value[0];
    } else if (key == "address") {
      address = ParseInt(value, 0, 255, "address");
      givenAddress = address;
    } else if (key == "version") {
      version = ParseInt(value, 0, 255, "version");
    } else if (key == "baud") {
      if (value == "any") {
        // The index that Instrument defines as listening at any rate.
        baudIndex = -1;
      } else {
        const int index = BaudIndexOf(static_cast<int>(ParseInt(value, 0, 1'000'000, "baud")));
        if (index < 0)
          throw ParseError{"baud " + std::string(value) + " is not one of the nine rates"};
        baudIndex = index;
      }
    } else if (key == "status") {
      status = static_cast<std::uint16_t>(ParseInt(value, 0, 0xFFFF, "status"));
    } else if (key == "drift") {
      drift = ParseInt(value, 0, 1, "drift") != 0;
    } else if (key == "blank") {
      blank = ParseInt(value, 0, 1, "blank") != 0;
    } else if (key == "new") {
      fresh = ParseInt(value, 0, 1, "new") != 0;
    }
  }
  Instrument inst = fresh ? NewInstrument(kind, static_cast<std::uint8_t>(version))
                          : Instrument::Make(kind, static_cast<std::uint8_t>(address),
                                             static_cast<std::uint8_t>(version));
  // NewInstrument is not given an address, so a written one is put in afterwards, address=0
  // included; without one the instrument keeps the address NewInstrument chose.
  if (fresh && givenAddress) inst.address = static_cast<std::uint8_t>(*givenAddress);
  // Runs before the baud rate and status are applied, so blank=1 does not undo those settings. The
  // text is filled with spaces, the same padding SetUserText uses.
  if (blank) {
    inst.readings.clear();
    inst.params = {};
    inst.userText.fill(' ');
    inst.cutReadings.clear();
    inst.cutNumber = 0;
    inst.adcSamples.clear();
  }
  if (baudIndex) inst.baudIndex = *baudIndex;
  if (status) inst.status = *status;
  inst.drift = drift;
  return inst;
}

FaultRule ParseFault(const std::vector<std::string_view>& words) {
  // Settings the line does not name keep the defaults of FaultRule; only kind is required, at any
  // position.
  FaultRule rule;
  bool haveKind = false;
  for (const auto& [key, value] : KeyValues(words, {"kind", "address", "command", "skip", "count",
                                                    "split", "pause", "extra", "as"})) {
    if (key == "kind") {
      rule.fault = ParseFaultKind(value);
      haveKind = true;
    } else if (key == "address") {
      // -1 is accepted here and for command; it cannot collide with a real byte value of 0..255.
      rule.address = static_cast<int>(ParseInt(value, -1, 255, "address"));
    } else if (key == "command") {
      rule.command = static_cast<int>(ParseInt(value, -1, 255, "command"));
    } else if (key == "skip") {
      rule.skip = static_cast<int>(ParseInt(value, 0, 1'000'000'000, "skip"));
    } else if (key == "count") {
      rule.count = static_cast<int>(ParseInt(value, -1, 1'000'000'000, "count"));
    } else if (key == "split") {
      rule.splitAt = static_cast<int>(ParseInt(value, 0, 10, "split"));
    } else if (key == "pause") {
      rule.pauseMs = static_cast<int>(ParseInt(value, 0, 600'000, "pause"));
    } else if (key == "as") {
      if (value.size() != 1)
        throw ParseError{"as takes one letter, got '" + std::string(value) + "'"};
      rule.asKind = value[0];
    } else if (key == "extra") {
      rule.extraBytes = static_cast<int>(ParseInt(value, 0, 4096, "extra"));
    }
  }
  if (!haveKind) throw ParseError{"fault needs kind=..."};
  return rule;
}

}  // namespace

// Stops at the first bad line and reports only that one; error is left alone on success.
bool LoadScenario(const std::string& text, LineSimulator& sim, std::string* error) {
  std::vector<Instrument> instruments;
  std::vector<FaultRule> faults;
  std::optional<std::chrono::microseconds> turnaround;

  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  // pos may equal the size, so text ending in a newline yields one last empty line, which is
  // skipped. After a last line without a newline, pos becomes size + 1 and the loop ends.
  while (pos <= text.size()) {
    const auto eol = text.find('\n', pos);
    const std::string_view raw = std::string_view(text).substr(
        pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
    ++lineNumber;

    std::string_view line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const auto firstSpace = line.find_first_of(" \t");
    const std::string_view directive = line.substr(0, firstSpace);
    try {
      // Taken afresh for each line, because push_back may move the vector's elements and leave an
      // older pointer dangling.
      Instrument* current = instruments.empty() ? nullptr : &instruments.back();
      auto needInstrument = [&] {
        if (current == nullptr)
          throw ParseError{"'" + std::string(directive) + "' needs an 'instrument' line before it"};
        return current;
      };

      // Handled before the '#' cut and the word split, which would damage a free text. Only one
      // blank after the directive is dropped, so further leading spaces belong to the text;
      // trailing ones went with Trim.
      if (directive == "text") {
        // The rest of the line as it stands, '#' included.
        const std::string_view rest =
            firstSpace == std::string_view::npos ? std::string_view{} : line.substr(firstSpace + 1);
        // Measured after conversion, where a character is one byte: 32 Cyrillic letters take 64
        // bytes in UTF-8 but fit here.
        if (Utf8ToCp866(rest).size() > 32)
          throw ParseError{"the user text is longer than 32 characters"};
        needInstrument()->SetUserText(std::string(rest));
        continue;
      }

      // Without a '#', hash is npos and substr keeps the whole line.
      const auto hash = line.find('#');
      const auto words = Words(Trim(line.substr(0, hash)));
      if (directive == "instrument") {
        // If parsing throws, nothing is added; otherwise this instrument is the one the following
        // lines change.
        instruments.push_back(ParseInstrument(words));
      } else if (directive == "reading" || directive == "cutreading") {
        ExpectWords(words, 4, std::string(directive) + " QUANTITY PHASE VALUE");
        Instrument* inst = needInstrument();
        // "reading I - 5" stores 5 under {'I', 0}. A repeated key overwrites, including a value
        // that Make put there.
        const ReadingKey key{ParseQuantity(words[1]), ParsePhase(words[2])};
        const double value = ParseReal(words[3], "value");
        (directive == "reading" ? inst->readings : inst->cutReadings)[key] = value;
      } else if (directive == "param") {
        ExpectWords(words, 3, "param SLOT VALUE");
        Instrument* inst = needInstrument();
        const auto slot = ParseInt(words[1], 1, 3, "slot");
        // Slots 1..3 in the text are indexes 0..2 in the array.
        inst->params[static_cast<std::size_t>(slot - 1)] = ParseReal(words[2], "value");
      } else if (directive == "cut") {
        ExpectWords(words, 2, "cut NUMBER");
        needInstrument()->cutNumber =
            static_cast<std::uint16_t>(ParseInt(words[1], 0, 0xFFFF, "cut number"));
      } else if (directive == "adc") {
        // Demands at least one sample, so the cyclic serving never gets an empty list from here.
        if (words.size() < 3) throw ParseError{"expected: adc CHANNEL SAMPLE..."};
        Instrument* inst = needInstrument();
        const int channel = static_cast<int>(ParseInt(words[1], 1, 7, "channel"));
        std::vector<std::int16_t> samples;
        for (std::size_t i = 2; i < words.size(); ++i)
          samples.push_back(static_cast<std::int16_t>(ParseInt(words[i], -32768, 32767, "sample")));
        inst->adcSamples[channel] = std::move(samples);
        // Starts the new list at its first sample, whatever position the channel had before.
        inst->adcNext[channel] = 0;
      } else if (directive == "fault") {
        faults.push_back(ParseFault(words));
      } else if (directive == "turnaround") {
        ExpectWords(words, 2, "turnaround MILLISECONDS");
        const double ms = ParseReal(words[1], "turnaround");
        // Written as a negated range so that NaN, for which every comparison is false, is refused
        // too.
        if (!(ms >= 0.0 && ms <= 60'000.0))
          throw ParseError{"turnaround must lie between 0 and 60000 ms"};
        // Adding 0.5 before the cast rounds to the nearest microsecond: 0.0006 ms is 0.6, becomes
        // 1.1 and is cut to 1.
        turnaround = std::chrono::microseconds(static_cast<long long>(ms * 1000.0 + 0.5));
      } else {
        throw ParseError{"unknown directive '" + std::string(directive) + "'"};
      }
    } catch (const ParseError& e) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + e.message;
      return false;
    }
  }

  // Nothing reaches the simulator unless the whole text is good.
  for (const auto& inst : instruments) sim.AddInstrument(inst);
  for (const auto& rule : faults) sim.AddFault(rule);
  // With no turnaround line the simulator keeps the setting it has; with several, the last one
  // counts.
  if (turnaround) sim.SetTurnaround(*turnaround);
  return true;
}

}  // namespace k5861::sim
