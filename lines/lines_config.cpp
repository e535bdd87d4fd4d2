/*
 * Reads the TOML configuration, or a comma-separated address list, into plain structures and stops
 * at the first fault with one message. LoadLinesConfig reads the bytes and hands them to
 * ParseLinesConfig, which runs BareNonAsciiLine over the text, then the toml++ parser, then a
 * fresh Reader that walks the tables. Reader's methods report by throwing ConfigError, caught in
 * ParseLinesConfig, so nothing half-read is returned. The reader also remembers the instrument
 * names met so far, which is how a name used on two lines is found. Unknown keys are errors at
 * every level, so a misspelt one is not passed over.
 */
#include "lines/lines_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "link/baud.h"
#include "link/cp866.h"
#include "link/file_error.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "link/texts.h"
#include "readings/csv.h"

namespace k5861::lines {
namespace {

// A whole number of `text` (decimal digits only), or nullopt.
std::optional<long> WholeNumber(const std::string& text) {
  // Nine digits at most keep std::stol from throwing, since 999999999 fits even a 32-bit long. The
  // digit test refuses what std::stol would accept: a sign, leading blanks, or letters after the
  // number.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A configuration error at `node`: "PATH:LINE: KEY: REASON".
struct ConfigError {
  std::string text;
};

// Walks one parsed file and builds its LinesConfig. The methods are const and throw at the first
// fault; the names gathered in instrumentNames_ belong to one file, so each parse needs a Reader
// of its own.
class Reader {
 public:
  explicit Reader(std::string path) : path_(std::move(path)) {}

  // A file named by the configuration: as given when absolute, else in the configuration's
  // folder (so the service finds it whatever its working folder).
  std::string FilePath(const toml::node& node, const std::string& key) const {
    const std::string text = String(node, key);
    if (text.empty()) Fail(node.source(), key, SayText("the file name is empty"));
    const std::filesystem::path given = PathFromUtf8(text);
    if (given.is_absolute()) return text;
    // Only the text of the path is worked on, not the disk: with /etc/poll/lines.toml,
    // ../keys/ca.pem becomes /etc/keys/ca.pem. A file that does not exist is not noticed here.
    return Utf8FromPath((PathFromUtf8(path_).parent_path() / given).lexically_normal());
  }

  // [prometheus], [modbus], [mqtt]: a table each, once.
  const toml::table& OutputTable(const toml::node& node, const std::string& key) const {
    const auto* table = node.as_table();
    if (table == nullptr) Fail(node.source(), key, SayText("a table is expected: [%1]", {key}));
    return *table;
  }

  PrometheusOutputConfig Prometheus(const toml::table& table) const {
    PrometheusOutputConfig output;
    for (auto&& [name, node] : table) {
      const std::string key = "prometheus." + std::string(name.str());
      if (name == "listen")
        output.listen = String(node, key);
      else if (name == "web_config")
        output.webConfig = FilePath(node, key);
      else
        Fail(name.source(), key, SayText("unknown key ([prometheus] takes listen and web_config)"));
    }
    return output;
  }

  ModbusOutputConfig Modbus(const toml::table& table) const {
    ModbusOutputConfig output;
    for (auto&& [name, node] : table) {
      const std::string key = "modbus." + std::string(name.str());
      if (name == "listen") {
        output.listen = String(node, key);
      } else if (name == "allow") {
        const auto* list = node.as_array();
        if (list == nullptr)
          Fail(node.source(), key, SayText("a list of networks is expected (\"10.1.0.0/16\")"));
        for (const toml::node& item : *list) output.allow.push_back(String(item, key));
      } else if (name == "max_connections") {
        output.maxConnections = static_cast<int>(Integer(node, key, 1, 1000));
      } else if (name == "idle_timeout") {
        output.idleTimeout = Seconds(node, key, 0.001, 86400);
      } else {
        Fail(name.source(), key,
             SayText("unknown key ([modbus] takes listen, allow, max_connections and "
                     "idle_timeout)"));
      }
    }
    return output;
  }

  MqttOutputConfig Mqtt(const toml::table& table) const {
    MqttOutputConfig output;
    bool hasBroker = false;
    for (auto&& [name, node] : table) {
      const std::string key = "mqtt." + std::string(name.str());
      if (name == "broker") {
        output.broker = String(node, key);
        hasBroker = true;
      } else if (name == "topic_prefix") {
        output.topicPrefix = String(node, key);
      } else if (name == "discovery_prefix") {
        output.discoveryPrefix = String(node, key);
      } else if (name == "client_id") {
        output.clientId = String(node, key);
      } else if (name == "username") {
        output.username = String(node, key);
      } else if (name == "password_file") {
        output.passwordFile = FilePath(node, key);
      } else if (name == "ca_file") {
        output.caFile = FilePath(node, key);
      } else if (name == "cert_file") {
        output.certFile = FilePath(node, key);
      } else if (name == "key_file") {
        output.keyFile = FilePath(node, key);
      } else if (name == "keepalive") {
        output.keepalive = static_cast<int>(Integer(node, key, 5, 65535));
      } else if (name == "password") {
        // This branch stands apart from the unknown keys to say where a password belongs; its
        // value is neither kept nor repeated in the message.
        Fail(name.source(), key,
             SayText("a password does not stand in this file: put it in a file of its own, "
                     "readable by the service only, and name it with password_file"));
      } else {
        Fail(name.source(), key,
             SayText("unknown key ([mqtt] takes broker, topic_prefix, discovery_prefix, "
                     "client_id, username, password_file, ca_file, cert_file, key_file and "
                     "keepalive)"));
      }
    }
    if (!hasBroker)
      Fail(table.source(), "mqtt.broker",
           SayText("the broker is missing (mqtt://HOST:PORT or mqtts://HOST:PORT)"));
    return output;
  }

  double Seconds(const toml::node& node, const std::string& key, double low, double high) const {
    double seconds = 0;
    if (const auto* whole = node.as_integer())
      seconds = static_cast<double>(whole->get());
    else if (const auto* real = node.as_floating_point())
      seconds = real->get();
    else
      Fail(node.source(), key, SayText("a number of seconds is expected"));
    // Written as a negated range so that nan, which TOML allows as a number, is refused too: every
    // ordering comparison with nan is false.
    if (!(seconds >= low && seconds <= high))
      Fail(node.source(), key,
           SayText("%1 is outside %2..%3",
                   {NumberText(seconds), NumberText(low), NumberText(high)}));
    return seconds;
  }

  // Being [[noreturn]], it lets callers use a pointer right after testing it for null. A message
  // looks like lines.toml:12: line[2].baud: REASON, where the line number is that of the region
  // passed: a key's, a value's or a whole table's.
  [[noreturn]] void Fail(const toml::source_region& where, const std::string& key,
                         const std::string& reason) const {
    throw ConfigError{path_ + ":" + std::to_string(where.begin.line) + ": " + key + ": " + reason};
  }

  std::string String(const toml::node& node, const std::string& key) const {
    const auto* value = node.as_string();
    if (value == nullptr) Fail(node.source(), key, SayText("a text in quotes is expected"));
    return value->get();
  }
  // The range is tested on TOML's 64-bit value before narrowing, and the callers' casts to int or
  // std::uint8_t rely on it: with 0..255, 256 is refused instead of becoming address 0.
  long Integer(const toml::node& node, const std::string& key, long low, long high) const {
    const auto* value = node.as_integer();
    if (value == nullptr) Fail(node.source(), key, SayText("a whole number is expected"));
    if (value->get() < low || value->get() > high)
      Fail(node.source(), key,
           SayText("%1 is outside %2..%3",
                   {std::to_string(value->get()), std::to_string(low), std::to_string(high)}));
    return static_cast<long>(value->get());
  }
  bool Boolean(const toml::node& node, const std::string& key) const {
    const auto* value = node.as_boolean();
    if (value == nullptr) Fail(node.source(), key, SayText("true or false is expected"));
    return value->get();
  }

  // Takes the keys in whatever order the table gives them, so tests that compare two keys wait
  // until the loop has ended. `where` is the line's place, such as line[2], and begins every key
  // in the messages.
  LineConfig Line(const toml::table& table, const std::string& where) const {
    LineConfig line;
    bool hasPort = false;
    for (auto&& [name, node] : table) {
      const std::string key = where + "." + std::string(name.str());
      const toml::source_region& at = name.source();
      if (name == "name") {
        line.name = String(node, key);
      } else if (name == "port") {
        line.port = String(node, key);
        if (line.port.empty()) Fail(node.source(), key, SayText("the port is empty"));
        hasPort = true;
      } else if (name == "baud") {
        // Two steps: the range keeps the cast to int within bounds, then the nine rates decide.
        // 1000000 passes the first and fails the second.
        line.baud = static_cast<int>(Integer(node, key, 1, 1000000));
        if (BaudIndexOf(line.baud) < 0)
          Fail(
              node.source(), key,
              SayText("%1 is none of the nine rates (110 ... 19200)", {std::to_string(line.baud)}));
      } else if (name == "addresses") {
        Addresses(node, key, line);
      } else if (name == "scan_from") {
        line.scanFirst = static_cast<int>(Integer(node, key, 0, 255));
      } else if (name == "scan_to") {
        line.scanLast = static_cast<int>(Integer(node, key, 0, 255));
      } else if (name == "fast") {
        line.fast = Boolean(node, key);
      } else if (name == "unit_offset") {
        line.unitOffset = static_cast<int>(Integer(node, key, 0, 255));
      } else if (IsCycleKey(name.str())) {
        CycleKey(node, name.str(), key, line.cycle);
      } else if (name == "listen") {
        // In TOML a key written below a [[line]] header belongs to that line, so a listen meant
        // for the whole file but placed too low arrives here.
        Fail(at, key,
             SayText("a line has no listening address of its own: write listen at the top of the "
                     "file, before the first [[line]]"));
      } else if (name == "instrument") {
        InstrumentTables(node, key, line);
      } else {
        Fail(at, key,
             SayText("unknown key (a line takes name, port, baud, addresses, scan_from, scan_to, "
                     "fast, unit_offset, settings_every, text_every and [[line.instrument]] "
                     "tables)"));
      }
    }
    // Has to follow the loop: it needs both the address list and the instrument tables, and
    // whether the line said "all".
    CheckInstrumentTables(table, where, line);
    if (!hasPort) Fail(table.source(), where + ".port", SayText("every line needs its port"));
    // Tested even when the line does not scan. Equal bounds pass and make a range of one address.
    if (line.scanFirst > line.scanLast)
      Fail(table.source(), where + ".scan_from",
           SayText("%1 is above scan_to %2",
                   {std::to_string(line.scanFirst), std::to_string(line.scanLast)}));
    if (!line.allAddresses && line.instruments.empty())
      Fail(table.source(), where + ".addresses",
           SayText("the line has no addresses (a list or \"all\")"));
    return line;
  }

  // The keys of a line that shape its monitoring cycle.
  static bool IsCycleKey(std::string_view name) {
    // A name added here needs its own case in CycleKey, which puts every name but settings_every
    // into textEvery.
    return name == "settings_every" || name == "text_every";
  }
  // settings_every or text_every: seconds above 0, at most kMaxEverySeconds.
  void CycleKey(const toml::node& node, std::string_view name, const std::string& key,
                CyclePlan& cycle) const {
    double seconds = 0;
    if (const auto* whole = node.as_integer())
      seconds = static_cast<double>(whole->get());
    else if (const auto* real = node.as_floating_point())
      seconds = real->get();
    else
      Fail(node.source(), key, SayText("a number of seconds is expected"));
    // The negated test catches nan along with 0 and negative numbers; the upper bound catches inf
    // and keeps the cast below in range.
    if (!(seconds > 0) || seconds > kMaxEverySeconds)
      Fail(node.source(), key, SayText("give seconds above 0, at most a year (31622400)"));
    // What is left below a millisecond is cut off: 1.2345 gives 1234 ms.
    const auto every = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    (name == "settings_every" ? cycle.settingsEvery : cycle.textEvery) = every;
  }

  // Accepts "all" or a list mixing plain numbers and small tables, such as [3, { address = 40,
  // name = "boiler" }]. With "all" it adds no instruments: they come from the scan.
  void Addresses(const toml::node& node, const std::string& key, LineConfig& line) const {
    if (const auto* text = node.as_string()) {
      if (text->get() != "all")
        Fail(node.source(), key, SayText("\"%1\" is neither \"all\" nor a list", {text->get()}));
      line.allAddresses = true;
      return;
    }
    const auto* list = node.as_array();
    if (list == nullptr)
      Fail(node.source(), key, SayText("a list of addresses or \"all\" is expected"));
    // Covers this list only; a clash with a [[line.instrument]] table is found later by
    // CheckInstrumentTables.
    std::set<long> seen;
    for (const toml::node& item : *list) {
      if (!item.is_integer() && !item.is_table())
        Fail(item.source(), key,
             SayText("an address is a whole number, or a table such as "
                     "{ address = 40, name = \"boiler\" }"));
      // Neither form sets fileLine. CheckInstrumentTables counts on its being 0 to tell list items
      // from instrument tables.
      InstrumentConfig instrument =
          item.is_table() ? Instrument(*item.as_table(), key) : InstrumentConfig{};
      if (!item.is_table())
        instrument.address = static_cast<std::uint8_t>(Integer(item, key, 0, 255));
      if (!seen.insert(instrument.address).second)
        Fail(item.source(), key,
             SayText("address %1 is given twice", {std::to_string(instrument.address)}));
      line.instruments.push_back(std::move(instrument));
    }
  }

  // An item of the address list written as a table: { address = 40, name = "boiler" }.
  InstrumentConfig Instrument(const toml::table& table, const std::string& key) const {
    InstrumentConfig instrument;
    bool hasAddress = false;
    for (auto&& [name, node] : table) {
      if (name == "address") {
        instrument.address = static_cast<std::uint8_t>(Integer(node, key + ".address", 0, 255));
        hasAddress = true;
      } else if (name == "name") {
        instrument.name = Name(node, key + ".name", key);
      } else {
        Fail(name.source(), key + "." + std::string(name.str()),
             SayText("unknown key (an instrument takes address and name)"));
      }
    }
    if (!hasAddress)
      Fail(table.source(), key + ".address", SayText("the instrument has no address"));
    return instrument;
  }

  // An instrument's name, unique in the file; `owner` names where it stands in messages.
  std::string Name(const toml::node& node, const std::string& key, const std::string& owner) const {
    std::string name = String(node, key);
    if (const std::string reason = InstrumentNameError(name); !reason.empty())
      Fail(node.source(), key, reason);
    // emplace leaves an existing entry alone, so on a duplicate first->second is still the earlier
    // owner, for example line[1].addresses. Names are compared byte for byte: Boiler and boiler
    // may stand side by side.
    const auto [first, added] = instrumentNames_.emplace(name, owner);
    if (!added)
      Fail(node.source(), key,
           SayText("\"%1\" is already the name of an instrument of %2", {name, first->second}));
    return name;
  }

  // The [[line.instrument]] tables of a line: an instrument each, with what it holds.
  void InstrumentTables(const toml::node& node, const std::string& key, LineConfig& line) const {
    // Places count from 1 in messages: the second table of the first line is
    // line[1].instrument[2]. The array test makes the as_table() result below usable without a
    // check.
    const auto* tables = node.as_array();
    if (tables == nullptr || !tables->is_array_of_tables())
      Fail(node.source(), key, SayText("instruments are tables: [[line.instrument]]"));
    for (std::size_t i = 0; i < tables->size(); ++i)
      line.instruments.push_back(
          InstrumentTable(*tables->get(i)->as_table(), key + "[" + std::to_string(i + 1) + "]"));
  }

  InstrumentConfig InstrumentTable(const toml::table& table, const std::string& where) const {
    InstrumentConfig instrument;
    // Kept for two uses in CheckInstrumentTables: a number other than 0 marks an instrument as
    // coming from a table, and a duplicate address is reported at this line.
    instrument.fileLine = static_cast<int>(table.source().begin.line);
    bool hasAddress = false;
    // Asked for without a kind, so the loop accepts the settings of every kind; the kind may not
    // have been read yet. Whether the settings suit it is tested after the loop.
    const std::vector<std::string> settingNames = HeldSettingNames(0);
    // Points into the parsed tree, which outlives this call, so that a setting refused after the
    // loop can be reported at its own line.
    std::map<std::string, const toml::node*> settingNodes;
    for (auto&& [name, node] : table) {
      const std::string word(name.str());
      const std::string key = where + "." + word;
      if (word == "address") {
        instrument.address = static_cast<std::uint8_t>(Integer(node, key, 0, 255));
        hasAddress = true;
      } else if (word == "name") {
        instrument.name = Name(node, key, where);
      } else if (word == "baud") {
        instrument.baud = static_cast<int>(Integer(node, key, 1, 1000000));
        if (BaudIndexOf(*instrument.baud) < 0)
          Fail(node.source(), key,
               SayText("%1 is none of the nine rates (110 ... 19200)",
                       {std::to_string(*instrument.baud)}));
      } else if (word == "from") {
        instrument.from = static_cast<std::uint8_t>(Integer(node, key, 0, 255));
      } else if (word == "kind") {
        const std::string letter = String(node, key);
        // The length test refuses "IU" rather than cutting it to its first letter. Admitting known
        // kinds only is what lets the result of FindKind be dereferenced below.
        if (letter.size() != 1 || !IsKnownKind(static_cast<std::uint8_t>(letter[0])))
          Fail(node.source(), key, SayText("\"%1\" is none of the kinds I, U, F, P, Q", {letter}));
        instrument.kind = static_cast<std::uint8_t>(letter[0]);
      } else if (word == "model") {
        instrument.model = String(node, key);
      } else if (word == "firmware") {
        instrument.firmware = static_cast<int>(Integer(node, key, 0, 255));
      } else if (word == "text") {
        instrument.text = String(node, key);
        Text(node, key, *instrument.text);
      } else if (std::find(settingNames.begin(), settingNames.end(), word) != settingNames.end()) {
        instrument.settings.push_back({word, Setting(node, key)});
        settingNodes[word] = &node;
      } else {
        Fail(name.source(), key,
             SayText("unknown key (an instrument takes address, from, baud, kind, model, firmware, "
                     "text, name and its settings: Kt, Kn, Imin, Imax, Umin, Umax, Fmin, Fmax, "
                     "Pmax)"));
      }
    }
    if (!hasAddress)
      Fail(table.source(), where + ".address", SayText("the instrument has no address"));
    // With a kind given, the model has to be that kind's and each setting one it keeps. Without a
    // kind, the model is stored as read, and the settings need at least one kind that keeps them
    // all.
    if (instrument.kind) {
      const KindInfo& kind = *FindKind(*instrument.kind);
      if (instrument.model && *instrument.model != kind.model)
        Fail(table["model"].node()->source(), where + ".model",
             SayText(
                 "\"%1\" is not the model of kind %2 (%3)",
                 {*instrument.model, std::string(1, static_cast<char>(kind.letter)), kind.model}));
      const std::vector<std::string> own = HeldSettingNames(kind.letter);
      for (const HeldSetting& setting : instrument.settings)
        if (std::find(own.begin(), own.end(), setting.name) == own.end())
          Fail(settingNodes[setting.name]->source(), where + "." + setting.name,
               SayText("kind %1 keeps no %2 (it keeps %3)",
                       {std::string(1, static_cast<char>(kind.letter)), setting.name,
                        JoinedNames(own)}));
    } else if (!instrument.settings.empty() && !OneKindKeeps(instrument.settings)) {
      Fail(table.source(), where,
           SayText("no kind keeps all of %1", {JoinedNames(NamesOf(instrument.settings))}));
    }
    return instrument;
  }

  // A stored value: a number the wire can carry.
  double Setting(const toml::node& node, const std::string& key) const {
    double value = 0;
    if (const auto* integer = node.as_integer())
      value = static_cast<double>(integer->get());
    else if (const auto* real = node.as_floating_point())
      value = real->get();
    else
      Fail(node.source(), key, SayText("a number is expected"));
    // The cases need no break after Fail, which does not return. NotFinite can happen because TOML
    // has inf and nan. The value is returned as read, not rounded to what the wire carries.
    switch (CheckValueToSend(value)) {
      case SendRefusal::None:
        break;
      case SendRefusal::NotFinite:
        Fail(node.source(), key, SayText("not a number an instrument can hold"));
      case SendRefusal::OutOfRange:
        Fail(node.source(), key, SayText("too large for the wire (at most 32767 x 2^127)"));
      case SendRefusal::BecomesZero:
        Fail(node.source(), key,
             SayText("too small: the wire would carry 0 (the finest step is 2^-128)"));
    }
    return value;
  }

  // A user text: characters of code page 866, at most kUserTextLength of them.
  void Text(const toml::node& node, const std::string& key, const std::string& text) const {
    const std::vector<std::string> outside = CharactersOutsideCp866(text);
    if (!outside.empty()) {
      std::string list;
      for (const std::string& character : outside) list += (list.empty() ? "" : " ") + character;
      Fail(node.source(), key, SayText("the instruments' code page lacks %1", {list}));
    }
    // Counted after conversion, where each character is one byte: a Cyrillic letter takes two
    // bytes in UTF-8 but one here, so a three-letter Cyrillic word counts 3, not 6. The test above
    // comes first, so that only text that converts is measured.
    const std::size_t length = Utf8ToCp866(text).size();
    if (length > static_cast<std::size_t>(kUserTextLength))
      Fail(node.source(), key,
           SayText("%1 characters, at most %2 are kept",
                   {std::to_string(length), std::to_string(kUserTextLength)}));
  }

  // The instrument tables of `line` against its other keys: no address twice, and no tables
  // beside "all" (the scan finds the instruments of such a line).
  void CheckInstrumentTables(const toml::table& table, const std::string& where,
                             const LineConfig& line) const {
    const toml::node* tables = table.get("instrument");
    if (tables == nullptr) return;
    if (line.allAddresses)
      Fail(tables->source(), where + ".instrument",
           SayText("a line with addresses = \"all\" takes no [[line.instrument]] tables"));
    // List addresses go in first, so a clash is reported at the table whichever came first in the
    // file. With addresses = [3, 40] and a table for 40, seen starts as {3, 40} and the table's
    // insert fails.
    std::set<int> seen;
    for (const InstrumentConfig& instrument : line.instruments)
      if (instrument.fileLine == 0) seen.insert(instrument.address);
    for (std::size_t i = 0; i < line.instruments.size(); ++i) {
      const InstrumentConfig& instrument = line.instruments[i];
      if (instrument.fileLine == 0) continue;
      if (!seen.insert(instrument.address).second)
        throw ConfigError{
            // Built by hand because Fail wants a source region and only the line number was kept.
            path_ + ":" + std::to_string(instrument.fileLine) + ": " + where +
            ".instrument.address: " +
            SayText("address %1 is given twice", {std::to_string(instrument.address)})};
    }
  }

  static std::vector<std::string> NamesOf(const std::vector<HeldSetting>& settings) {
    std::vector<std::string> names;
    for (const HeldSetting& setting : settings) names.push_back(setting.name);
    return names;
  }
  static std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
  }
  static bool OneKindKeeps(const std::vector<HeldSetting>& settings) {
    for (const KindInfo& kind : Kinds()) {
      const std::vector<std::string> own = HeldSettingNames(kind.letter);
      if (std::all_of(settings.begin(), settings.end(), [&](const HeldSetting& setting) {
            return std::find(own.begin(), own.end(), setting.name) != own.end();
          }))
        return true;
    }
    return false;
  }

  // Runs in two passes. The first builds each part from its own table; the second compares the
  // lines with each other, which needs all of them read.
  LinesConfig Config(const toml::table& root) const {
    LinesConfig config;
    for (auto&& [name, node] : root) {
      const std::string key(name.str());
      if (name == "listen") {
        config.listen = String(node, key);
      } else if (name == "prometheus") {
        config.prometheus = Prometheus(OutputTable(node, key));
      } else if (name == "modbus") {
        config.modbus = Modbus(OutputTable(node, key));
      } else if (name == "mqtt") {
        config.mqtt = Mqtt(OutputTable(node, key));
      } else if (name == "line") {
        const auto* lines = node.as_array();
        if (lines == nullptr || !lines->is_array_of_tables())
          Fail(node.source(), key, SayText("lines are tables: [[line]]"));
        for (std::size_t i = 0; i < lines->size(); ++i)
          config.lines.push_back(
              Line(*lines->get(i)->as_table(), "line[" + std::to_string(i + 1) + "]"));
      } else {
        Fail(name.source(), key,
             SayText("unknown key (the file takes listen, [prometheus], [modbus], [mqtt] and "
                     "[[line]] tables)"));
      }
    }
    // A top-level listen is accepted by itself, or beside a [prometheus] without one; only both
    // together are refused.
    if (config.listen && config.prometheus && config.prometheus->listen)
      Fail(root["listen"].node()->source(), "listen",
           SayText("given twice: here and in [prometheus]; keep the one in [prometheus]"));
    if (config.lines.empty())
      throw ConfigError{path_ + ": " +
                        SayText("no line: add a [[line]] table with its port and addresses")};
    // One thread a port: the same port twice would make two threads fight over it.
    std::set<std::string> ports, names;
    for (std::size_t i = 0; i < config.lines.size(); ++i) {
      const LineConfig& line = config.lines[i];
      // config.lines was filled in the order of this array, so index i finds the table of the same
      // line, needed for its place in the file.
      const auto& table = *root["line"].as_array()->get(i)->as_table();
      const std::string where = "line[" + std::to_string(i + 1) + "]";
      if (!ports.insert(line.port).second)
        Fail(table.source(), where + ".port",
             SayText("port %1 is given to two lines", {line.port}));
      if (!names.insert(line.DisplayName()).second)
        Fail(table.source(), where + ".name",
             SayText("two lines are named %1", {line.DisplayName()}));
    }
    return config;
  }

 private:
  std::string path_;
  // The instrument names given so far, each with the key of its line's address list.
  mutable std::map<std::string, std::string> instrumentNames_;
};

}  // namespace

std::vector<std::string> HeldSettingNames(std::uint8_t letter) {
  std::vector<std::string> names;
  for (const KindInfo& kind : Kinds()) {
    // A letter that is no known kind switches the filter off, and the names of all kinds are
    // gathered.
    if (IsKnownKind(letter) && kind.letter != letter) continue;
    for (const auto group : {kind.ratios, kind.setpoints})
      for (const PollItem& item : group) {
        // A name met again is not added twice; it stays at its first place, ratios before
        // setpoints, kind after kind.
        std::string name = FileColumnName(ColumnName(item));
        if (std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(std::move(name));
      }
  }
  return names;
}

// Returns the reason, or an empty text when the name can be used. The UTF-8 is decoded by hand
// because the length limit counts characters, not bytes, and control characters are recognised by
// code point.
std::string InstrumentNameError(const std::string& name) {
  if (name.empty()) return SayText("the name is empty");
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size();) {
    // Made unsigned because char may be signed, and then 0xD0 would be negative and pass as ASCII
    // in the first test below.
    const auto lead = static_cast<unsigned char>(name[i]);
    // The UTF-8 sequence's length and its code point (overlong forms and surrogates refused).
    std::size_t length = 0;
    char32_t code = 0;
    // A length left at 0 means a byte that cannot begin a character: a continuation byte (80..BF),
    // C0 or C1, which could only start overlong forms, or F5 and above.
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    }
    // The second test keeps the loop below from reading past a sequence cut short by the end of
    // the name.
    if (length == 0 || i + length > name.size()) return SayText("the name is no valid UTF-8 text");
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return SayText("the name is no valid UTF-8 text");
      // Each continuation byte adds six bits. For D0 B1 the lead leaves 0x10, shifted it is 0x400,
      // and B1 adds 0x31, giving U+0431, a Cyrillic letter.
      code = (code << 6) | (next & 0x3F);
    }
    // Two-byte forms need no test here, as their leads start at C2. Three bytes can hide a shorter
    // form: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return SayText("the name is no valid UTF-8 text");
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
      return SayText("the name holds a control character (a tab, a line break)");
    i += length;
    ++characters;
  }
  if (characters > kMaxInstrumentNameLength)
    return SayText("the name has %1 characters, at most %2 are taken",
                   {std::to_string(characters), std::to_string(kMaxInstrumentNameLength)});
  if (name.front() == ' ' || name.back() == ' ')
    return SayText("the name begins or ends with a space");
  return {};
}

std::optional<AddressSelection> ParseAddressList(const std::string& text, std::string* error) {
  AddressSelection selection;
  const std::string all = Trimmed(text);
  if (all == "all") {
    selection.all = true;
    return selection;
  }
  std::istringstream list(text);
  std::string item;
  std::set<long> seen;
  bool any = false;
  while (std::getline(list, item, ',')) {
    any = true;
    const std::string number = Trimmed(item);
    const auto address = WholeNumber(number);
    // No test below 0 is needed, as WholeNumber takes no sign. An empty item, as in 3,,40, is
    // refused here too.
    if (!address || *address > 255) {
      if (error)
        *error = SayText("'%1' is no address (0..255, a list such as 3,40,200, or all)", {number});
      return std::nullopt;
    }
    if (!seen.insert(*address).second) {
      if (error) *error = SayText("address %1 is given twice", {number});
      return std::nullopt;
    }
    selection.addresses.push_back(static_cast<std::uint8_t>(*address));
  }
  // std::getline gives no empty item after a last comma: "3,40," yields just 3 and 40, so the
  // comma is looked for by itself. An empty text yields no item at all, and testing `any` first
  // keeps back() off it.
  if (!any || text.back() == ',') {
    if (error)
      *error = SayText("'%1' names no address (0..255, a list such as 3,40,200, or all)", {text});
    return std::nullopt;
  }
  return selection;
}

namespace {

// The line of the first character other than ASCII where TOML takes none (outside strings and
// comments, or first after a line-ending backslash of a multi-line string), or of a quote where
// no text may begin; 0 when there is none.
// The parser's own check of such a character (toml++ 3.3) runs into undefined behaviour for many
// of them, Cyrillic letters included, so the file is refused before it gets there.
int BareNonAsciiLine(std::string_view text) {
  // Where the scan stands in the text. Characters other than ASCII may stand in the four kinds of
  // string and in comments; each string has its own way to end.
  enum class In { Bare, Basic, Literal, MultiBasic, MultiLiteral, Comment };
  In in = In::Bare;
  int line = 1;
  bool afterContinuation = false;  // in a multi-line basic string, after "\" and the line end
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const auto ahead = [&](std::string_view what) { return text.substr(i, what.size()) == what; };
    if (afterContinuation) {
      // Counted here because the continue below goes round the count at the loop's end.
      if (c == '\n') ++line;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (byte >= 0x80) return line;
      afterContinuation = false;
    }
    switch (in) {
      case In::Bare:
        if (byte >= 0x80) return line;
        // A quote begins a text only where one may stand (after "=", "[", ",", "{", ".", or first
        // on its line); anywhere else the file is no TOML, and the parser's reading past such a
        // quote is what must not happen.
        if (c == '"' || c == '\'') {
          std::size_t k = i;
          while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t')) --k;
          // Looks at the last character before the blanks: in name = "a" "b", the quote opening
          // "a" finds "=", while the one opening "b" finds the closing quote of "a" and the line
          // is refused. At k == 0 the quote opens the file.
          if (k > 0 && std::string_view("=[,{.\n").find(text[k - 1]) == std::string_view::npos)
            return line;
        }
        // Three quotes are tried before one, else """ would pass for an empty string followed by
        // an opening quote. The i += 2 with the loop's own step passes all three.
        if (ahead("\"\"\"")) {
          in = In::MultiBasic;
          i += 2;
        } else if (ahead("'''")) {
          in = In::MultiLiteral;
          i += 2;
        } else if (c == '"') {
          in = In::Basic;
        } else if (c == '\'') {
          in = In::Literal;
        } else if (c == '#') {
          in = In::Comment;
        }
        break;
      case In::Basic:
        // An escape of a character other than ASCII is none (the parser's look at it is the
        // check that must not run).
        if (c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80)
          return line;
        // The escaped character is stepped over, so \" does not end the string. A line end is not
        // stepped over: it ends the string, and the count below sees it.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
          ++i;  // an escape
        else if (c == '"' || c == '\n')
          in = In::Bare;
        break;
      case In::Literal:
        if (c == '\'' || c == '\n') in = In::Bare;
        break;
      case In::MultiBasic:
        // An escape of a character other than ASCII is none (the parser's look at it is the
        // check that must not run).
        if (c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80)
          return line;
        // On a line-ending backslash i stays where it is, and the branch at the top of the loop
        // then walks the blanks and counts the line ends.
        if (c == '\\') {
          // A line-ending backslash: the whitespace and line ends after it are trimmed.
          std::size_t k = i + 1;
          while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r')) ++k;
          if (k < text.size() && text[k] == '\n')
            afterContinuation = true;
          else
            ++i;  // an escape
        } else if (ahead("\"\"\"")) {
          in = In::Bare;
          i += 2;
        }
        break;
      case In::MultiLiteral:
        if (ahead("'''")) {
          in = In::Bare;
          i += 2;
        }
        break;
      case In::Comment:
        if (c == '\n') in = In::Bare;
        break;
    }
    // The characters stepped over above are never line ends, so each line is counted once.
    if (c == '\n') ++line;
  }
  return 0;
}

}  // namespace

// Three stages, each run only when the one before passed: the scan, the parser, the reader. Faults
// of all three come out as the path, a line where there is one, and the reason; the result is then
// nullopt, and `error`, if given, holds the message.
std::optional<LinesConfig> ParseLinesConfig(const std::string& text, const std::string& path,
                                            std::string* error) {
  if (const int line = BareNonAsciiLine(text); line > 0) {
    if (error)
      *error = path + ":" + std::to_string(line) + ": " +
               SayText("TOML syntax error (%1)",
                       {SayText("a character other than ASCII outside quotes and comments, or a "
                                "quote where no text begins")});
    return std::nullopt;
  }
  try {
    const toml::table root = toml::parse(text, path);
    return Reader(path).Config(root);
  } catch (const toml::parse_error& failure) {
    // The library's own words stay as they are (English), framed in the run's language.
    if (error)
      *error = path + ":" + std::to_string(failure.source().begin.line) + ": " +
               SayText("TOML syntax error (%1)", {failure.description()});
  } catch (const ConfigError& failure) {
    if (error) *error = failure.text;
  }
  return std::nullopt;
}

std::optional<LinesConfig> LoadLinesConfig(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // The test is on the file, not on `text`, whose fail bit an empty file would set. An empty file
  // thus counts as read and is refused later for having no line.
  if (!in || in.bad()) {
    if (error) *error = path + ": " + SayText("cannot be read");
    return std::nullopt;
  }
  return ParseLinesConfig(text.str(), path, error);
}

}  // namespace k5861::lines
