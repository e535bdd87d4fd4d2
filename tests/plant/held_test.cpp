// What an instrument holds, read from the simulator's line, and the line file written from it:
// every kind read whole with the fast poll's exchanges, the file read back as it was written,
// the failures left out with their reasons, and the file written whole or not at all.
#include "plant/held.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instant_port.h"
#include "link/commands.h"
#include "link/kinds.h"
#include "plant/line_file.h"
#include "sim/instrument.h"
#include "support/sim_line.h"

namespace k5861::plant {
namespace {

// Runs ReadHeld against instruments put on a simulated line, then carries the results through
// BackupEntry and LineFileText into ParseLinesConfig, so a value is followed from the instrument
// to the file's text and back. BackupText joins the two halves: it turns each read into an entry
// with either held values or a failure. Faults and instruments go onto the line before the read
// that is to meet them. The last tests need no line: they check how the file reaches the disk and
// how strings are escaped.
constexpr int kRate = 19200;

sim::Instrument At(char kind, std::uint8_t address, std::uint8_t version = 1) {
  sim::Instrument instrument = sim::Instrument::Make(kind, address, version);
  // Has to agree with kRate, the rate these tests read at; changing one means changing the other.
  instrument.baudIndex = 8;  // 19200
  return instrument;
}

TEST(ReadHeld, EveryKindIsReadWholeWithoutALiveReading) {
  struct Case {
    char kind;
    std::vector<std::string> names;
    std::vector<double> values;  // as Instrument::Make stores them, in the slots' order
  };
  const Case cases[] = {
      {'I', {"Kt", "Imin", "Imax"}, {40, 0.5, 5}},
      {'U', {"Kn", "Umin", "Umax"}, {60, 180, 250}},
      {'F', {"Fmin", "Fmax"}, {49.5, 50.5}},
      {'P', {"Kn", "Kt", "Pmax"}, {100, 5, 1000}},
      {'Q', {"Kn", "Kt"}, {100, 5}},
  };
  for (const Case& c : cases) {
    sim::SimulatedLine line;
    // Version 3 differs from the default of 1 in At, so the version check below shows that the
    // value came from the instrument.
    line.AddInstrument(At(c.kind, 7, 3));
    test::InstantLinePort port(line);
    const HeldRead read = ReadHeld(port.At(kRate), 7, kRate);
    ASSERT_EQ(read.end, ReadEnd::Done) << c.kind;
    EXPECT_TRUE(read.missing.empty()) << c.kind;
    EXPECT_EQ(read.held.identity.kind, c.kind);
    EXPECT_EQ(read.held.identity.version, 3);
    EXPECT_EQ(read.held.baud, kRate);
    std::vector<std::string> names;
    for (const SettingSlot& slot : SettingSlots(c.kind)) names.push_back(slot.name);
    EXPECT_EQ(names, c.names) << c.kind;
    ASSERT_EQ(read.held.settings.size(), c.values.size()) << c.kind;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(read.held.settings[i], c.values[i]) << c.kind << " " << c.names[i];
    // The held text keeps its padding: 13 characters and 19 spaces make the full 32.
    EXPECT_EQ(read.held.text, "Цех 3, ввод 1" + std::string(19, ' ')) << c.kind;
    // The identification, one exchange a setting, one a character; no live reading.
    const auto wire = k5861::test::RequestTexts(line);
    EXPECT_EQ(static_cast<int>(wire.size()), HeldReadExchanges(c.kind)) << c.kind;
    for (const std::string& request : wire) {
      // A request is text such as "03 83 00 41 FA": the address takes positions 0 and 1, a space
      // follows, and the two hex digits from position 3 are the command, here 0x83.
      const int command = std::stoi(request.substr(3, 2), nullptr, 16);
      EXPECT_TRUE(command == kCmdReadInfo ||
                  (command >= kCmdReadParam1 && command <= kCmdReadParam3))
          << c.kind << ": " << request;
    }
  }
}

TEST(ReadHeld, WhatDidNotAnswerIsNamed) {
  sim::SimulatedLine line;
  line.AddInstrument(At('U', 2));
  // The lower setpoint's read (0x92), and one character of the text.
  line.AddFault({sim::Fault::Silent, 2, kCmdReadParam2, 0, 1});
  // The identification and the characters share kCmdReadInfo, so this fault has to land on a
  // character: on the identification it would leave no Done read to examine.
  line.AddFault({sim::Fault::BadChecksum, 2, kCmdReadInfo, 5, 1});
  test::InstantLinePort port(line);
  const HeldRead read = ReadHeld(port.At(kRate), 2, kRate);
  ASSERT_EQ(read.end, ReadEnd::Done);
  // One bad character costs the whole text, named once. A failed setting keeps its empty place in
  // settings, so Umin is missing at index 1 and the slots' order still holds.
  EXPECT_EQ(read.missing, (std::vector<std::string>{"Umin", "text"}));
  EXPECT_EQ(read.held.settings[0], 60.0);
  EXPECT_FALSE(read.held.settings[1]);
  EXPECT_FALSE(read.held.text);

  // Nobody is at address 3: an unanswered identification ends the read as Silent, whereas an
  // unanswered setting is only listed in missing.
  EXPECT_EQ(ReadHeld(port.At(kRate), 3, kRate).end, ReadEnd::Silent);
}

TEST(ReadHeld, ALostPortEndsIt) {
  sim::SimulatedLine line;
  line.AddInstrument(At('I', 2));
  // The port goes during a setting's read. Unlike a silent setting, that ends the whole read
  // instead of adding a name to missing.
  line.AddFault({sim::Fault::Vanish, 2, kCmdReadParam3, 0, 1, 4});
  test::InstantLinePort port(line);
  EXPECT_EQ(ReadHeld(port.At(kRate), 2, kRate).end, ReadEnd::PortLost);
}

TEST(ReadHeld, StopsBetweenExchangesWhenAsked) {
  struct StopAfter : service::OperationControl {
    int left;
    explicit StopAfter(int n) : left(n) {}
    // With 2 the answers run false, false, true. Three requests still reach the wire, as one
    // exchange goes out without a question of its own before it.
    bool StopRequested() override { return left-- <= 0; }
  } control(2);
  sim::SimulatedLine line;
  line.AddInstrument(At('P', 1));
  test::InstantLinePort port(line);
  const HeldRead read = ReadHeld(port.At(kRate), 1, kRate, control);
  EXPECT_EQ(read.end, ReadEnd::Stopped);
  EXPECT_EQ(k5861::test::RequestTexts(line).size(), 3u);  // identification and two settings
}

// A backup of `instruments` read from a line that holds them, as the file's text.
std::string BackupText(const std::vector<sim::Instrument>& instruments,
                       const std::vector<std::uint8_t>& addresses) {
  sim::SimulatedLine line;
  for (const auto& instrument : instruments) line.AddInstrument(instrument);
  test::InstantLinePort port(line);
  BackupLine backup;
  backup.line.port = "/dev/ttyUSB0";
  backup.line.baud = kRate;
  for (const std::uint8_t address : addresses) {
    const HeldRead read = ReadHeld(port.At(kRate), address, kRate);
    BackupEntry entry;
    entry.address = address;
    // Any end other than Done gets the same failure text, so a partly read instrument is kept with
    // its gaps while a stopped or lost read gives no held values.
    if (read.end == ReadEnd::Done)
      entry.held = read.held;
    else
      entry.failure = "no answer";
    backup.entries.push_back(entry);
  }
  return LineFileText({backup}, "k5861-cli backup\nsecond line", std::nullopt);
}

TEST(LineFile, WhatABackupWritesIsReadBackAsItWasHeld) {
  sim::Instrument voltmeter = At('U', 3, 2);
  voltmeter.SetUserText("Щит \"7\", ввод\\Б");
  // 0.1 has no exact form on the wire; the nearest is 26214 * 2^-18 = 0.09999847412109375. The
  // comparison below is exact, so a file that rounded this to 0.1 would fail.
  voltmeter.params = {60, 180.5, 0.09999847412109375};  // Kn, Umin, Umax (0.1 on the wire)
  const std::string text =
      BackupText({At('I', 1), voltmeter, At('F', 5), At('P', 9), At('Q', 12)}, {1, 3, 4, 5, 9, 12});
  // rfind with position 0 can match only at the start, so this checks a prefix: each line of the
  // heading gets its own "# ".
  EXPECT_EQ(text.rfind("# k5861-cli backup\n# second line\n", 0), 0u) << text;
  EXPECT_NE(text.find("# address 4 left out: no answer"), std::string::npos) << text;

  std::string error;
  const auto config = lines::ParseLinesConfig(text, "backup.toml", &error);
  ASSERT_TRUE(config) << error << "\n" << text;
  ASSERT_EQ(config->lines.size(), 1u);
  const lines::LineConfig& line = config->lines[0];
  EXPECT_EQ(line.port, "/dev/ttyUSB0");
  EXPECT_EQ(line.baud, kRate);
  std::vector<int> addresses;
  for (const auto& instrument : line.instruments) addresses.push_back(instrument.address);
  // Address 4 exists only as a comment, so the indexes below skip it: instruments[1] is address 3
  // and instruments[4] is address 12.
  EXPECT_EQ(addresses, (std::vector<int>{1, 3, 5, 9, 12}));
  const lines::InstrumentConfig& u = line.instruments[1];
  EXPECT_EQ(u.kind, 'U');
  EXPECT_EQ(u.model, "MV5861/TV5861");
  EXPECT_EQ(u.firmware, 2);
  EXPECT_FALSE(u.baud);  // the line's rate
  // The padding spaces seen in ReadHeld's text are gone here, while the quotes and the backslash
  // survive escaping and parsing.
  EXPECT_EQ(u.text, "Щит \"7\", ввод\\Б");
  ASSERT_EQ(u.settings.size(), 3u);
  for (const lines::HeldSetting& setting : u.settings) {
    const double expected = setting.name == "Kn"     ? 60
                            : setting.name == "Umin" ? 180.5
                                                     : 0.09999847412109375;
    EXPECT_EQ(setting.value, expected) << setting.name;
  }
  EXPECT_EQ(line.instruments[4].kind, 'Q');
  EXPECT_EQ(line.instruments[4].settings.size(), 2u);
}

TEST(LineFile, ALineOfWhichNothingWasReadIsAComment) {
  // With nothing read from any line the result is empty, without even the heading or the failure
  // notes.
  EXPECT_EQ(BackupText({}, {1, 2}), "");
  // Two lines, the second silent: the file still reads, with the first line only.
  sim::SimulatedLine line;
  line.AddInstrument(At('U', 1));
  test::InstantLinePort port(line);
  BackupLine first, second;
  first.line.port = "/dev/ttyUSB0";
  first.line.baud = kRate;
  first.entries.push_back({1, "feeder", ReadHeld(port.At(kRate), 1, kRate).held, ""});
  second.line.port = "/dev/ttyUSB1";
  second.entries.push_back({2, "", std::nullopt, "no answer"});
  const std::string text = LineFileText({first, second}, "backup", std::string("0.0.0.0:9105"));
  std::string error;
  const auto config = lines::ParseLinesConfig(text, "b.toml", &error);
  ASSERT_TRUE(config) << error << "\n" << text;
  EXPECT_EQ(config->lines.size(), 1u);
  EXPECT_EQ(config->listen, "0.0.0.0:9105");
  EXPECT_EQ(config->lines[0].instruments.at(0).name, "feeder");
  // The silent line's port stays in the text behind "#", where a person can find it but the parser
  // does not count it.
  EXPECT_NE(text.find("# port = \"/dev/ttyUSB1\""), std::string::npos) << text;
}

std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps newline bytes as they are on disk. A file that cannot be opened gives an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LineFile, IsWrittenWholeOrNotAtAll) {
  const auto folder = std::filesystem::temp_directory_path() / "k5861_plant_line_file";
  // Clears what an interrupted run may have left, since the listing at the end must match exactly.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "line.toml";
  std::string error;
  ASSERT_TRUE(WriteFileWhole(path.string(), "first\n", &error)) << error;
  ASSERT_TRUE(WriteFileWhole(path.string(), "second\n", &error)) << error;
  EXPECT_EQ(FileText(path), "second\n");
  // A file that cannot take the place of the target (a folder stands there): the folder stays,
  // nothing else is left behind.
  const auto blocked = folder / "blocked.toml";
  // The inner folder shows that the blocked target kept its contents, not just its name.
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteFileWhole(blocked.string(), "text\n", &error));
  EXPECT_EQ(error.rfind(blocked.string() + ": ", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // A folder that does not exist.
  EXPECT_FALSE(WriteFileWhole((folder / "no" / "line.toml").string(), "text\n", &error));
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    left.push_back(item.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted before comparing. An extra
  // name here would be a temporary file left by a failed write.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"blocked.toml", "line.toml"}));
  std::filesystem::remove_all(folder);
}

TEST(LineFile, TomlStringsEscapeWhatTomlRequires) {
  EXPECT_EQ(TomlString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(TomlString(std::string("x\ty\x01", 4)), "\"x\\u0009y\\u0001\"");
  // UTF-8 bytes pass through unescaped. They are 0x80 and above, so where char is signed they are
  // negative, and a plain "below 0x20" test would wrongly take them for control characters.
  EXPECT_EQ(TomlString("Щит"), "\"Щит\"");
}

}  // namespace
}  // namespace k5861::plant
