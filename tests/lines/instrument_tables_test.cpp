// The [[line.instrument]] tables of a line file: what each instrument holds, read whole, and
// every error naming the file, the line in it and the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/lines_config.h"

namespace k5861::lines {
namespace {

const std::string kLine = "[[line]]\nport = \"/dev/ttyUSB0\"\nbaud = 19200\n";

TEST(InstrumentTables, EveryKeyIsRead) {
  const std::string text = kLine + R"(addresses = [9]

[[line.instrument]]
address = 3
baud = 9600
kind = "U"
model = "MV5861/TV5861"
firmware = 3
text = "Щит 7, ввод Б"
Kn = 60
Umin = 180.5
Umax = 250.0
name = "feeder"

[[line.instrument]]
address = 4
Kt = 40
)";
  std::string error;
  const auto config = ParseLinesConfig(text, "f.toml", &error);
  // Stops the test here on a failed parse, since everything below reads through config.
  ASSERT_TRUE(config) << error;
  const auto& instruments = config->lines.at(0).instruments;
  ASSERT_EQ(instruments.size(), 3u);
  // The address from the list comes first, ahead of both tables. It has no table of its own, so
  // its fileLine is 0 and its kind stays unset.
  EXPECT_EQ(instruments[0].address, 9);
  EXPECT_EQ(instruments[0].fileLine, 0);
  EXPECT_FALSE(instruments[0].kind);

  const InstrumentConfig& first = instruments[1];
  EXPECT_EQ(first.address, 3);
  EXPECT_EQ(first.fileLine, 6);  // its header
  EXPECT_EQ(first.baud, 9600);
  EXPECT_EQ(first.kind, 'U');
  EXPECT_EQ(first.model, "MV5861/TV5861");
  EXPECT_EQ(first.firmware, 3);
  EXPECT_EQ(first.text, "Щит 7, ввод Б");
  EXPECT_EQ(first.name, "feeder");
  ASSERT_EQ(first.settings.size(), 3u);
  // Pairs let one comparison check the names, the values and their order.
  std::vector<std::pair<std::string, double>> settings;
  for (const HeldSetting& setting : first.settings)
    settings.emplace_back(setting.name, setting.value);
  // The settings come sorted by name, not in file order: the text gives Umin before Umax, yet Umax
  // is expected first.
  EXPECT_EQ(settings, (std::vector<std::pair<std::string, double>>{
                          {"Kn", 60.0}, {"Umax", 250.0}, {"Umin", 180.5}}));

  // A plan may say only what it changes: no kind, one setting.
  const InstrumentConfig& second = instruments[2];
  EXPECT_EQ(second.address, 4);
  // A key left out stays unset instead of taking a default, so a reader can tell "not said" from
  // any real value.
  EXPECT_FALSE(second.kind);
  EXPECT_FALSE(second.baud);
  EXPECT_FALSE(second.text);
  ASSERT_EQ(second.settings.size(), 1u);
  EXPECT_EQ(second.settings[0].name, "Kt");
}

TEST(InstrumentTables, SettingNamesAreTheReadingsLogsColumns) {
  struct Case {
    std::uint8_t kind;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {'I', {"Kt", "Imin", "Imax"}}, {'U', {"Kn", "Umin", "Umax"}}, {'F', {"Fmin", "Fmax"}},
      {'P', {"Kn", "Kt", "Pmax"}},   {'Q', {"Kn", "Kt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(HeldSettingNames(c.kind), c.names) << c.kind;
  EXPECT_EQ(HeldSettingNames(0), (std::vector<std::string>{"Kt", "Imin", "Imax", "Kn", "Umin",
                                                           "Umax", "Fmin", "Fmax", "Pmax"}));
}

TEST(InstrumentTables, EveryErrorNamesTheFileTheLineAndTheKey) {
  const std::string table = "[[line.instrument]]\n";  // on line 4 after kLine
  struct Case {
    std::string body;     // after kLine and the table's header
    std::string message;  // what the error starts with, after "f.toml:"
  };
  const Case cases[] = {
      {"baud = 9600\n", "4: line[1].instrument[1].address: the instrument has no address"},
      {"address = 256\n", "5: line[1].instrument[1].address: 256 is outside 0..255"},
      {"address = 1\nbaud = 9601\n", "6: line[1].instrument[1].baud: 9601 is none of the nine"},
      {"address = 1\nkind = \"X\"\n", "6: line[1].instrument[1].kind: \"X\" is none of the kinds"},
      {"address = 1\nkind = \"UI\"\n", "6: line[1].instrument[1].kind: \"UI\" is none"},
      {"address = 1\nkind = \"U\"\nmodel = \"TW5861\"\n",
       "7: line[1].instrument[1].model: \"TW5861\" is not the model of kind U (MV5861/TV5861)"},
      {"address = 1\nfirmware = 300\n", "6: line[1].instrument[1].firmware: 300 is outside"},
      {"address = 1\nfirmware = \"3\"\n", "6: line[1].instrument[1].firmware: a whole number"},
      {"address = 1\ntext = \"" + std::string(33, 'x') + "\"\n",
       "6: line[1].instrument[1].text: 33 characters, at most 32"},
      {"address = 1\ntext = \"snow ☃\"\n",
       "6: line[1].instrument[1].text: the instruments' code page lacks ☃"},
      {"address = 1\ntext = 5\n", "6: line[1].instrument[1].text: a text in quotes"},
      {"address = 1\nKt = \"40\"\n", "6: line[1].instrument[1].Kt: a number is expected"},
      {"address = 1\nKt = nan\n", "6: line[1].instrument[1].Kt: not a number an instrument"},
      {"address = 1\nKt = inf\n", "6: line[1].instrument[1].Kt: not a number an instrument"},
      {"address = 1\nKt = 1e60\n", "6: line[1].instrument[1].Kt: too large for the wire"},
      {"address = 1\nKt = 1e-50\n", "6: line[1].instrument[1].Kt: too small"},
      {"address = 1\nkind = \"U\"\nKt = 5\n",
       "7: line[1].instrument[1].Kt: kind U keeps no Kt (it keeps Kn, Umin, Umax)"},
      {"address = 1\nImin = 1\nUmax = 5\n",
       "4: line[1].instrument[1]: no kind keeps all of Imin, Umax"},
      {"address = 1\nkt = 5\n", "6: line[1].instrument[1].kt: unknown key"},
      {"address = 1\nname = \"\"\n", "6: line[1].instrument[1].name: the name is empty"},
      {"address = 1\n[[line.instrument]]\naddress = 1\n",
       "6: line[1].instrument.address: address 1 is given twice"},
      {"address = 2\nname = \"a\"\n[[line.instrument]]\naddress = 1\nname = \"a\"\n",
       "9: line[1].instrument[2].name: \"a\" is already the name of an instrument of "
       "line[1].instrument[1]"},
  };
  for (const Case& c : cases) {
    const std::string text = kLine + table + c.body;
    std::string error;
    EXPECT_FALSE(ParseLinesConfig(text, "f.toml", &error)) << text;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the cases may leave out the end of a message, but not the file name or the line
    // number.
    EXPECT_EQ(error.rfind("f.toml:" + c.message, 0), 0u) << text << "\n-> " << error;
  }
}

TEST(InstrumentTables, TheLineKeysAroundThemAreCheckedToo) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      // An address of the list given again by a table.
      {kLine + "addresses = [1]\n[[line.instrument]]\naddress = 1\n",
       "5: line[1].instrument.address: address 1 is given twice"},
      // "all" finds its instruments itself.
      {kLine + "addresses = \"all\"\n[[line.instrument]]\naddress = 1\n",
       "5: line[1].instrument: a line with addresses = \"all\" takes no"},
      {kLine + "instrument = 5\n", "4: line[1].instrument: instruments are tables"},
      // A character other than ASCII outside quotes: refused before the TOML parser sees it (its
      // check of such a character runs into undefined behaviour), Cyrillic in a text or a
      // comment taken.
      {kLine + "# Щит 7\n[[line.instrument]]\naddress = 1\ntext = \"ввод\"Б\n",
       "7: TOML syntax error (a character other than ASCII outside quotes and comments"},
      {kLine + "[[line.instrument]]\naddress = 1\ntext = \"a\\Щ\"\n",
       "6: TOML syntax error (a character"},
      {kLine + "[[line.instrument]]\naddress = 1\ntext = \"\"\"a\\Щ\"\"\"\n",
       "6: TOML syntax error (a character"},
      {kLine + "[[line.instrument]]\naddress = 1\nname = \"\"\"a\\\n\n  Щ\"\"\"\n",
       "8: TOML syntax error (a character other than ASCII"},
      {kLine + "[[line.instrument]]\naddress = ф\n", "5: TOML syntax error (a character"},
      {kLine + "[[line.instrument]]\naddress = 1\nfirmware = 3\"Щ\"\n",
       "6: TOML syntax error (a character"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseLinesConfig(c.text, "f.toml", &error)) << c.text;
    EXPECT_EQ(error.rfind("f.toml:" + c.message, 0), 0u) << c.text << "\n-> " << error;
  }
  // Tables alone make a line without an address list.
  std::string error;
  // The counterpart of the refusals above: the same table is accepted once neither a list nor
  // "all" stands beside it.
  EXPECT_TRUE(ParseLinesConfig(kLine + "[[line.instrument]]\naddress = 1\n", "f.toml", &error))
      << error;
}

}  // namespace
}  // namespace k5861::lines
