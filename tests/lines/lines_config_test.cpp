// The lines configuration: the address list of --address, and the TOML file with every error
// naming the file, the line in it and the key.
#include "lines/lines_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace k5861::lines {
namespace {

// An accepted list comes back either as the all flag with no addresses or as the addresses
// themselves in the order typed, so a reader of the result has to look at the flag before taking
// an empty list to mean nothing was chosen.
TEST(AddressList, ListsAndAllAreTakenInOrder) {
  struct Case {
    std::string text;
    bool all;
    std::vector<std::uint8_t> addresses;
  };
  // " 200 , 0 ,255" covers three rules at once: spaces around an item are dropped, the order is
  // kept and not sorted, and both ends of the byte range, 0 and 255, are addresses.
  const Case cases[] = {
      {"3", false, {3}},
      {"3,40,200", false, {3, 40, 200}},
      {" 200 , 0 ,255", false, {200, 0, 255}},
      {"all", true, {}},
      {" all ", true, {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto selection = ParseAddressList(c.text, &error);
    // An assertion that ends the test, because the lines after it dereference the result, which
    // holds nothing when the text is refused.
    ASSERT_TRUE(selection) << c.text << ": " << error;
    EXPECT_EQ(selection->all, c.all) << c.text;
    EXPECT_EQ(selection->addresses, c.addresses) << c.text;
  }
}

// Each refusal has to say which item is at fault or what is wrong with the list, since the user
// sees only this text.
TEST(AddressList, BadListsAreRefusedWithTheReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // An empty item between commas is quoted as '', while an empty text and a trailing comma are
  // told as naming no address. "all" counts only when it stands alone: in "all,3" it is read as an
  // item and refused like "x". Numbers are decimal, so "0x10" fails too, and a repeated address is
  // refused, not merged.
  const Case cases[] = {
      {"", "names no address"},         {"3,,4", "'' is no address"},
      {"3,", "names no address"},       {"256", "'256' is no address"},
      {"-1", "'-1' is no address"},     {"3,x", "'x' is no address"},
      {"3,40,3", "given twice"},        {"all,3", "'all' is no address"},
      {"0x10", "'0x10' is no address"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseAddressList(c.text, &error)) << c.text;
    // The reason is looked for anywhere in the message, so the words around it may change without
    // touching the table.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}

TEST(LinesConfigFile, EveryKeyIsRead) {
  // The first line sets nearly every key and the second leaves most of them out, so one text
  // checks both the values read and the defaults. The address list mixes a bare number with tables
  // whose keys come in either order, and the two intervals are given once as a whole number and
  // once as a fraction.
  const std::string text = R"(# two lines
listen = "0.0.0.0:9200"

[[line]]
name = "hall-1"
port = "/dev/ttyUSB0"
baud = 19200
addresses = [3, { address = 40, name = "Котёл 2" }, {name = "pump", address = 200}]
fast = true
unit_offset = 10
settings_every = 30
text_every = 1.5

[[line]]
port = "/dev/ttyUSB1"
addresses = "all"
scan_from = 1
scan_to = 20
)";
  std::string error;
  // The text is passed in directly and no plant.toml has to exist; the second argument tells the
  // parser what to call the file.
  const auto config = ParseLinesConfig(text, "plant.toml", &error);
  ASSERT_TRUE(config) << error;
  // The top-level listen is optional, and an empty optional never equals a text, so this
  // comparison also proves that the key was found.
  EXPECT_EQ(config->listen, "0.0.0.0:9200");
  // Checked with an assertion because the references below index both lines.
  ASSERT_EQ(config->lines.size(), 2u);
  const LineConfig& first = config->lines[0];
  EXPECT_EQ(first.DisplayName(), "hall-1");
  EXPECT_EQ(first.port, "/dev/ttyUSB0");
  EXPECT_EQ(first.baud, 19200);
  EXPECT_FALSE(first.allAddresses);
  ASSERT_EQ(first.instruments.size(), 3u);
  // The instruments keep the order of the list in the file: 3, 40, 200. The bare number 3 gets an
  // empty name, which stands for no name given.
  EXPECT_EQ(first.instruments[2].address, 200);
  EXPECT_EQ(first.instruments[0].name, "");
  EXPECT_EQ(first.instruments[1].address, 40);
  EXPECT_EQ(first.instruments[1].name, "Котёл 2");
  EXPECT_EQ(first.instruments[2].name, "pump");
  EXPECT_TRUE(first.fast);
  EXPECT_EQ(first.unitOffset, 10);
  // Giving either interval, or neither as on the second line, yields the monitoring cycle; a
  // configuration read from a file does not come out with the designed one here.
  EXPECT_FALSE(first.cycle.designed);
  EXPECT_EQ(first.cycle.settingsEvery, std::chrono::seconds(30));
  // 1.5 s has to arrive as 1500 ms. An interval cut to whole seconds on the way would be 1 s and
  // fail here.
  EXPECT_EQ(first.cycle.textEvery, std::chrono::milliseconds(1500));
  const LineConfig& second = config->lines[1];
  EXPECT_EQ(second.DisplayName(), "/dev/ttyUSB1");  // no name: the port
  // The rate of a line that gives no baud.
  EXPECT_EQ(second.baud, 2400);
  EXPECT_TRUE(second.allAddresses);
  // The scan limits belong to a line whose addresses are "all"; both ends are kept as written.
  EXPECT_EQ(second.scanFirst, 1);
  EXPECT_EQ(second.scanLast, 20);
  EXPECT_FALSE(second.fast);
  // The monitoring cycle with its defaults: the settings every minute, the text every 10 min.
  EXPECT_FALSE(second.cycle.designed);
  EXPECT_EQ(second.cycle.settingsEvery, std::chrono::seconds(60));
  EXPECT_EQ(second.cycle.textEvery, std::chrono::minutes(10));
}

// A path as the system compares it ('/' and '\\' alike on Windows).
std::filesystem::path Path(const std::string& text) { return std::filesystem::path(text); }

// File names in the tables are taken relative to the directory of the configuration, not to the
// working directory of the process: "web.yml" in /etc/k5861/plant.toml means /etc/k5861/web.yml.
// An absolute name such as /etc/ssl/ca.pem stays as it is.
TEST(LinesConfigFile, TheOutputsTablesAreReadWithTheirFilesBesideTheConfiguration) {
  const std::string text =
      "[prometheus]\nlisten = \"127.0.0.1:9200\"\nweb_config = \"web.yml\"\n"
      "[modbus]\nlisten = \"[::1]:1502\"\nallow = [\"10.1.0.0/16\", \"127.0.0.1\"]\n"
      "max_connections = 7\nidle_timeout = 2.5\n"
      "[mqtt]\nbroker = \"mqtts://b:8883\"\ntopic_prefix = \"plant\"\ndiscovery_prefix = \"\"\n"
      "client_id = \"c\"\nusername = \"u\"\npassword_file = \"secret/mqtt.pass\"\n"
      "ca_file = \"/etc/ssl/ca.pem\"\ncert_file = \"c.pem\"\nkey_file = \"../k.pem\"\n"
      "keepalive = 20\n"
      "[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1]\n";
  std::string error;
  const auto config = ParseLinesConfig(text, "/etc/k5861/plant.toml", &error);
  ASSERT_TRUE(config) << error;
  // Each output is optional and its presence is what enables it, so all three are asserted before
  // their fields are read.
  ASSERT_TRUE(config->prometheus && config->modbus && config->mqtt);
  // The listen inside [prometheus] fills that table's own field and leaves the top-level one
  // empty. Giving both is refused, as a case of the errors test below shows.
  EXPECT_FALSE(config->listen);
  EXPECT_EQ(config->prometheus->listen, "127.0.0.1:9200");
  EXPECT_EQ(Path(config->prometheus->webConfig), Path("/etc/k5861/web.yml"));
  EXPECT_EQ(config->modbus->listen, "[::1]:1502");
  EXPECT_EQ(config->modbus->allow, (std::vector<std::string>{"10.1.0.0/16", "127.0.0.1"}));
  EXPECT_EQ(config->modbus->maxConnections, 7);
  EXPECT_EQ(config->modbus->idleTimeout, 2.5);
  const MqttOutputConfig& mqtt = *config->mqtt;
  EXPECT_EQ(mqtt.broker, "mqtts://b:8883");
  EXPECT_EQ(mqtt.topicPrefix, "plant");
  EXPECT_EQ(mqtt.discoveryPrefix, "");  // given empty: no discovery, unlike left out
  EXPECT_EQ(mqtt.clientId, "c");
  EXPECT_EQ(mqtt.username, "u");
  EXPECT_EQ(Path(mqtt.passwordFile), Path("/etc/k5861/secret/mqtt.pass"));
  EXPECT_EQ(Path(mqtt.caFile), Path("/etc/ssl/ca.pem"));
  EXPECT_EQ(Path(mqtt.certFile), Path("/etc/k5861/c.pem"));
  // Paths compare by their text, not by the file they lead to, so "../k.pem" has to be folded
  // already: /etc/k5861/../k.pem would name the same file and still fail here.
  EXPECT_EQ(Path(mqtt.keyFile), Path("/etc/k.pem"));
  EXPECT_EQ(mqtt.keepalive, 20);

  // A file without them enables none; the tables may be empty (the defaults).
  const auto bare =
      ParseLinesConfig("[modbus]\n[[line]]\nport = \"p\"\naddresses = [1]\n", "plant.toml", &error);
  ASSERT_TRUE(bare) << error;
  EXPECT_FALSE(bare->prometheus);
  EXPECT_FALSE(bare->mqtt);
  // The bare [modbus] header is enough to enable the gateway; its listen stays unset, so whoever
  // uses it can tell a default from a given address.
  ASSERT_TRUE(bare->modbus);
  EXPECT_FALSE(bare->modbus->listen);
  EXPECT_TRUE(bare->modbus->allow.empty());
}

TEST(LinesConfigFile, ErrorsNameTheFileTheLineAndTheKey) {
  const std::string good = "[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1]\n";
  struct Case {
    std::string text;
    std::string message;  // what the error starts with, after "f.toml:"
  };
  const Case cases[] = {
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1]\nbaud = 9601\n",
       "4: line[1].baud: 9601 is none of the nine rates"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1, 256]\n",
       "3: line[1].addresses: 256 is outside 0..255"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [7, 7]\n",
       "3: line[1].addresses: address 7 is given twice"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = \"some\"\n",
       "3: line[1].addresses: \"some\" is neither \"all\" nor a list"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\n", "1: line[1].addresses: the line has no addresses"},
      {"[[line]]\naddresses = [1]\n", "1: line[1].port: every line needs its port"},
      {"[[line]]\nport = 5\naddresses = [1]\n", "2: line[1].port: a text in quotes"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1]\nspeed = 9600\n",
       "4: line[1].speed: unknown key"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1]\nfast = 1\n",
       "4: line[1].fast: true or false"},
      {good + good, "4: line[2].port: port /dev/ttyUSB0 is given to two lines"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = \"all\"\nscan_from = 9\nscan_to = 2\n",
       "1: line[1].scan_from: 9 is above scan_to 2"},
      {"lisen = \"x\"\n" + good, "1: lisen: unknown key"},
      // The listening address is the file's: in a line nothing would read it.
      {good + "listen = \"127.0.0.1:99999\"\n",
       "4: line[1].listen: a line has no listening address of its own"},
      {good + "settings_every = 0\n", "4: line[1].settings_every: give seconds above 0"},
      {good + "text_every = -5\n", "4: line[1].text_every: give seconds above 0"},
      {good + "text_every = 4e7\n", "4: line[1].text_every: give seconds above 0, at most a year"},
      {good + "settings_every = \"60\"\n",
       "4: line[1].settings_every: a number of seconds is expected"},
      // Instruments with names: the item, its keys, the name's length and characters, and a
      // name given twice in the file.
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1, \"2\"]\n",
       "3: line[1].addresses: an address is a whole number, or a table"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ name = \"a\" }]\n",
       "3: line[1].addresses.address: the instrument has no address"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 300 }]\n",
       "3: line[1].addresses.address: 300 is outside 0..255"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, nmae = \"a\" }]\n",
       "3: line[1].addresses.nmae: unknown key"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = 5 }]\n",
       "3: line[1].addresses.name: a text in quotes"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \"\" }]\n",
       "3: line[1].addresses.name: the name is empty"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \"" +
           std::string(41, 'x') + "\" }]\n",
       "3: line[1].addresses.name: the name has 41 characters, at most 40"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \"a\\tb\" }]\n",
       "3: line[1].addresses.name: the name holds a control character"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \" a\" }]\n",
       "3: line[1].addresses.name: the name begins or ends with a space"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [1, { address = 1, name = \"a\" }]\n",
       "3: line[1].addresses: address 1 is given twice"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \"a\" },\n"
       "  { address = 2, name = \"a\" }]\n",
       "4: line[1].addresses.name: \"a\" is already the name of an instrument of line[1]"},
      {"[[line]]\nport = \"/dev/ttyUSB0\"\naddresses = [{ address = 1, name = \"a\" }]\n"
       "[[line]]\nport = \"/dev/ttyUSB1\"\naddresses = [{ address = 1, name = \"a\" }]\n",
       "6: line[2].addresses.name: \"a\" is already the name of an instrument of line[1]"},
      // The outputs' tables.
      {"prometheus = 3\n" + good, "1: prometheus: a table is expected"},
      {"[prometheus]\nlistn = \"x\"\n" + good, "2: prometheus.listn: unknown key"},
      {"listen = \"127.0.0.1:1\"\n[prometheus]\nlisten = \"127.0.0.1:2\"\n" + good,
       "1: listen: given twice"},
      {"[prometheus]\nweb_config = \"\"\n" + good, "2: prometheus.web_config: the file name"},
      {"[modbus]\nallow = \"10.0.0.0/8\"\n" + good, "2: modbus.allow: a list of networks"},
      {"[modbus]\nallow = [10]\n" + good, "2: modbus.allow: a text in quotes"},
      {"[modbus]\nmax_connections = 0\n" + good, "2: modbus.max_connections: 0 is outside"},
      {"[modbus]\nidle_timeout = 0\n" + good, "2: modbus.idle_timeout: 0 is outside 0.001..86400"},
      {"[mqtt]\ntopic_prefix = \"k\"\n" + good, "1: mqtt.broker: the broker is missing"},
      // A secret does not stand in a file that is shown, copied and kept under version control.
      {"[mqtt]\nbroker = \"mqtt://h\"\npassword = \"s\"\n" + good,
       "3: mqtt.password: a password does not stand in this file"},
      {"[mqtt]\nbroker = \"mqtt://h\"\nkeepalive = 1\n" + good,
       "3: mqtt.keepalive: 1 is outside 5..65535"},
      {"line = 3\n", "1: line: lines are tables"},
      {"", "no line"},
      // The parser's own words in parentheses: an unclosed text.
      {"[[line]]\nport = \"/dev/ttyUSB0\nbaud = 2400\n", "2: TOML syntax error ("},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseLinesConfig(c.text, "f.toml", &error)) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test,
    // and the rest of the message, such as the parser's own words, stays free. "no line" concerns
    // the whole file and has no line number, hence the space after the colon in its place.
    EXPECT_EQ(
        error.rfind("f.toml:" + (c.message == "no line" ? " " : std::string()) + c.message, 0), 0u)
        << c.text << "\n-> " << error;
  }
}

// The check returns an empty text for a name that is taken and the reason for one that is refused.
TEST(InstrumentName, LengthAndCharactersAreCountedInCharacters) {
  struct Case {
    std::string name;
    std::string reason;  // empty: taken
  };
  const Case cases[] = {
      {"boiler 2", ""},
      {std::string(40, 'x'), ""},
      {"Щит-7/ввод \"A\"", ""},
      // 40 Cyrillic letters are 80 bytes and still 40 characters.
      {[] {
         // Built in a loop because the repeating string constructor takes a single char, and this
         // letter is two bytes in UTF-8.
         std::string text;
         for (int i = 0; i < 40; ++i) text += "Ж";
         return text;
       }(),
       ""},
      {std::string(41, 'x'), "41 characters"},
      {"", "empty"},
      {"a\nb", "control character"},
      {"a\x7f", "control character"},
      {"a\xc2\x85", "control character"},  // NEL, a C1 control
      {"a\xff", "no valid UTF-8"},
      {"a\xd0", "no valid UTF-8"},         // cut short
      {"\xc0\xaf", "no valid UTF-8"},      // overlong '/'
      {"\xed\xa0\x80", "no valid UTF-8"},  // a surrogate
      {"a ", "space"},
  };
  for (const Case& c : cases) {
    const std::string reason = InstrumentNameError(c.name);
    // The two outcomes need separate checks: an empty text is found in every string, so a search
    // alone would pass a good name that was wrongly refused.
    if (c.reason.empty())
      EXPECT_EQ(reason, "") << c.name;
    else
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

// The whole message is compared here, path included, since it is the user's only hint which file
// was meant.
TEST(LinesConfigFile, AFileThatCannotBeReadIsNamed) {
  const auto missing = std::filesystem::temp_directory_path() / "k5861-no-such-lines.toml";
  std::string error;
  EXPECT_FALSE(LoadLinesConfig(missing.string(), &error));
  EXPECT_EQ(error, missing.string() + ": cannot be read");

  const auto path = std::filesystem::temp_directory_path() / "k5861-lines-config-test.toml";
  {
    // The stream lives in its own block so that it is closed, and the text written out, before the
    // file is loaded.
    std::ofstream out(path);
    out << "[[line]]\nport = \"COM3\"\naddresses = [0]\n";
  }
  const auto config = LoadLinesConfig(path.string(), &error);
  // Removed before the assertion, which would leave the test at once on failure and the file
  // behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(config) << error;
  // The port is kept as plain text, so a Windows name is accepted on any system and no device has
  // to be there.
  EXPECT_EQ(config->lines.at(0).port, "COM3");
}

#ifdef K5861_SOURCE_DIR
// Ties the shipped sample to the parser: a change to either that the other does not follow fails
// here. It is built only when the build defines the source directory, as the sample is read from
// the source tree.
TEST(LinesConfigFile, TheSampleThePackageShipsIsReadWhole) {
  const auto path =
      std::filesystem::path(K5861_SOURCE_DIR) / "packaging" / "monitoring" / "plant.toml";
  std::string error;
  const auto config = LoadLinesConfig(path.string(), &error);
  ASSERT_TRUE(config) << error;
  ASSERT_EQ(config->lines.size(), 2u);
  // The first line shows both ways of giving an address: a number, and a table with a name.
  const auto& instruments = config->lines[0].instruments;
  // The size is asserted first because the items are then indexed.
  ASSERT_EQ(instruments.size(), 3u);
  EXPECT_EQ(instruments[0].name, "");
  EXPECT_EQ(instruments[1].address, 40);
  EXPECT_EQ(instruments[1].name, "feeder 2");
  EXPECT_TRUE(config->lines[1].allAddresses);
  // Its outputs: Prometheus and Modbus served, MQTT shown commented out.
  ASSERT_TRUE(config->prometheus && config->modbus);
  EXPECT_EQ(config->prometheus->listen, "0.0.0.0:9105");
  EXPECT_EQ(config->modbus->allow.size(), 3u);
  // A table that is commented out is no table to the parser, so this output stays disabled.
  EXPECT_FALSE(config->mqtt);
}
#endif

}  // namespace
}  // namespace k5861::lines
