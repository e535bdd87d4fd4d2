// A line on file against the simulator's line that takes no time: backup writes what each
// instrument holds, diff compares a file with the line, apply makes the line hold the file (and
// finishes after a lost port), replace puts a new instrument in the place of a gone one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli_fixture.h"
#include "lines/lines_config.h"
#include "link/baud.h"
#include "link/commands.h"
#include "sim/factory.h"
#include "sim/instrument.h"

namespace k5861::cli::test {
namespace {

// At19200 sets this index on an instrument, and the replace test expects to find it on the new one
// after its move.
constexpr int kFast = 8;  // 19200 baud

// Overrides the rate Make gives, because the commands built by Args ask at 19200 baud and an
// instrument left at another rate would look silent to them.
sim::Instrument At19200(char kind, std::uint8_t address) {
  sim::Instrument instrument = sim::Instrument::Make(kind, address);
  instrument.baudIndex = kFast;
  return instrument;
}

// Appends the shared options after the command and its operands, so those keep their places. The
// csv format matters: the tests compare whole rows. A test that wants another format has to spell
// out its own arguments.
std::vector<std::string> Args(std::vector<std::string> args) {
  args.insert(args.end(), {"--baud", "19200", "--format", "csv", "--quiet"});
  return args;
}

// The requests that wrote (0x80..0x8E) among `wire`.
int Writes(const std::vector<std::string>& wire) {
  int writes = 0;
  for (const std::string& request : wire) {
    // The command code is the two hex digits at offset 3: "9E" gives 158, outside 128..142, so it
    // is not counted, while "82" gives 130 and is. A request too short to hold the digits throws
    // here and fails the test instead of passing as a read.
    const int command = std::stoi(request.substr(3, 2), nullptr, 16);
    writes += command >= 0x80 && command <= 0x8E;
  }
  return writes;
}

// Gives each test an empty folder of its own and a path in it. SetUp only names the file; it
// exists once a test calls Write or a backup succeeds.
class LineFileTest : public CliTest {
 protected:
  void SetUp() override {
    // The test's name keeps different tests apart when they run at the same time; two runs of the
    // same test would still share the folder.
    folder = std::filesystem::temp_directory_path() /
             ("k5861_line_file_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown left behind, so it must come before the folder
    // is created. A stale line.toml could otherwise pass for a fresh backup.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    file = (folder / "line.toml").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Write(const std::string& text) {
    // Binary mode keeps the line ends as given, so a later byte comparison holds. The stream
    // truncates an earlier file and closes on return, before any command reads it.
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  // The pointer goes into the caller's vector, so that vector must be a named variable that
  // outlives its use and is not resized. Returns null when no instrument has the address.
  sim::Instrument* Held(std::uint8_t address, std::vector<sim::Instrument>& instruments) {
    for (auto& instrument : instruments)
      if (instrument.address == address) return &instrument;
    return nullptr;
  }

  std::filesystem::path folder;
  std::string file;
};

TEST_F(LineFileTest, BackupDiffAndApplyKeepTheLineAsTheFileSays) {
  instant.AddInstrument(At19200('U', 1));
  instant.AddInstrument(At19200('I', 2));
  instant.AddInstrument(At19200('P', 3));
  // Address 4 is silent: left out with its reason, exit 1.
  CliResult r = RunInstant(Args({"backup", "--address", "1,2,3,4", "--out", file}));
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out,
            "port,address,kind,firmware,read\ninstant,1,U,1,yes\ninstant,2,I,1,yes\n"
            "instant,3,P,1,yes\ninstant,4,,,no answer\n");
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("# address 4 left out: no answer"), std::string::npos) << text;
  // A backup must only read, even where an address gives no answer.
  EXPECT_EQ(Writes(InstantWire()), 0);
  // No live reading was asked for.
  for (const std::string& request : InstantWire())
    EXPECT_TRUE(request.substr(3, 2) == "9E" || request.substr(3, 1) == "9") << request;
  // The file is a lines configuration that export and modbus take as it is.
  std::string error;
  const auto config = lines::LoadLinesConfig(file, &error);
  ASSERT_TRUE(config) << error << "\n" << text;
  // Three, not four: the silent address is only a comment in the file, not an entry that a later
  // diff or apply would ask for.
  ASSERT_EQ(config->lines.at(0).instruments.size(), 3u);
  EXPECT_EQ(config->lines[0].baud, 19200);

  r = RunInstant(Args({"diff", file}));
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_EQ(r.out.find("differs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1,Umax,250,250,same\n"), std::string::npos) << r.out;

  // Someone changes the voltmeter.
  instant.WithInstruments([](std::vector<sim::Instrument>& instruments) {
    // For kind U, params[2] is Umax, as the diff row below shows: 250 in the file, 300 on the
    // line.
    instruments[0].params[2] = 300;
    instruments[0].SetUserText("другой");
  });
  r = RunInstant(Args({"diff", file}));
  // Exit 3 tells a script that the line differs, where the same command gave 0 before the change.
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.out.find("1,text,\"Цех 3, ввод 1\",другой,differs\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1,Umax,250,300,differs\n"), std::string::npos) << r.out;
  // Written out without Args, which would add a second --format.
  r = RunInstant({"diff", file, "--baud", "19200", "--format", "jsonl", "--quiet"});
  EXPECT_NE(r.out.find("{\"address\":1,\"field\":\"Umax\",\"file\":\"250\",\"line\":\"300\","
                       "\"state\":\"differs\"}"),
            std::string::npos)
      << r.out;

  // Drops the requests of the backup and the diffs, so the count below belongs to apply alone.
  instant.ClearTraffic();
  r = RunInstant(Args({"apply", file}));
  EXPECT_EQ(r.code, 0) << r.err;
  // The order is what the line held, then the file: 300,250. The diff rows above put the file
  // first: 250,300.
  EXPECT_NE(r.out.find("1,Umax,300,250,written,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1,text,другой,\"Цех 3, ввод 1\",written,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2,Imax,5,5,unchanged,\n"), std::string::npos) << r.out;
  // One setpoint and 32 characters written; nothing else.
  EXPECT_EQ(Writes(InstantWire()), 33);
  auto instruments = instant.Instruments();
  EXPECT_EQ(instruments[0].params[2], 250.0);
  EXPECT_EQ(instruments[0].UserTextUtf8(), "Цех 3, ввод 1" + std::string(19, ' '));
  EXPECT_EQ(RunInstant(Args({"diff", file})).code, 0);
}

TEST_F(LineFileTest, BackupWritesTheFileWholeOrNotAtAll) {
  instant.AddInstrument(At19200('U', 1));
  // A folder that does not exist: exit 6, nothing there.
  const std::string missing = (folder / "no" / "line.toml").string();
  CliResult r = RunInstant(Args({"backup", "--address", "1", "--out", missing}));
  EXPECT_EQ(r.code, 6) << r.err;
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Nothing answers: no file, exit 1; a file that was there stays as it was.
  Write("before\n");
  r = RunInstant(Args({"backup", "--address", "7", "--out", file}));
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("nothing was read"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(file), "before\n");
  // "all": what the quick survey finds at the rate.
  instant.AddInstrument(At19200('F', 9));
  // Unlike address 4 in an explicit list, addresses that stay silent in a survey are neither
  // listed nor counted as failures, so the exit is 0. This run also replaces the "before" file
  // kept above.
  r = RunInstant(Args({"backup", "--address", "all", "--out", file}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "port,address,kind,firmware,read\ninstant,1,U,1,yes\ninstant,9,F,1,yes\n");
}

TEST_F(LineFileTest, BackupOfAFileReadsEachInstrumentAtItsOwnRate) {
  // One instrument at the line's rate, one at its own; the file names the port (the instant
  // line's hooks open whatever it names).
  instant.AddInstrument(At19200('U', 1));
  sim::Instrument slow = sim::Instrument::Make('F', 2);
  slow.baudIndex = BaudIndexOf(9600);
  instant.AddInstrument(slow);
  Write(
      "[[line]]\nport = \"instant\"\nbaud = 19200\n[[line.instrument]]\naddress = 1\n"
      "[[line.instrument]]\naddress = 2\nbaud = 9600\nname = \"boiler\"\n");
  // A separate output path, so what is loaded below can only come from the backup and not from the
  // file given as its configuration.
  const std::string out = (folder / "out.toml").string();
  std::ostringstream stdoutText, stderrText;
  // Calls RunCli directly, with neither --address nor --baud: the addresses and both rates have to
  // come from the file.
  const int code = RunCli({"backup", "--config", file, "--out", out, "--quiet", "--lang", "en"},
                          {stdoutText, stderrText, false, false},
                          k5861::test::InstantLineHooks(instant, nullptr, instantWaits));
  ASSERT_EQ(code, 0) << stderrText.str();
  std::string error;
  const auto config = lines::LoadLinesConfig(out, &error);
  ASSERT_TRUE(config) << error << ReadText(out);
  const auto& instruments = config->lines.at(0).instruments;
  ASSERT_EQ(instruments.size(), 2u);
  // An instrument at the line's own rate gets no baud key; only the 9600 one carries its own.
  EXPECT_FALSE(instruments[0].baud);
  // The input file gave no kinds, so these were read from the instruments. The name "boiler" below
  // is carried over from the input file.
  EXPECT_EQ(instruments[0].kind, 'U');
  EXPECT_EQ(instruments[1].baud, 9600);
  EXPECT_EQ(instruments[1].kind, 'F');
  EXPECT_EQ(instruments[1].name, "boiler");
}

TEST_F(LineFileTest, APlanNamesOnlyWhatItChangesAndDryRunWritesNothing) {
  instant.AddInstrument(At19200('U', 1));
  instant.AddInstrument(At19200('I', 2));
  Write(
      "[[line]]\nport = \"elsewhere\"\nbaud = 19200\n"
      "[[line.instrument]]\naddress = 1\nUmin = 190\n"
      "[[line.instrument]]\naddress = 2\nKt = 80\n");
  // A dry run reports "write" where a real run reports "written". Umax has no row, since the file
  // doesn't give it; baud and address have rows because the file settles them.
  CliResult r = RunInstant(Args({"apply", file, "--dry-run"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "address,field,was,file,result,reason\n"
            "1,Umin,180,190,write,\n1,baud,19200,19200,unchanged,\n1,address,1,1,unchanged,\n"
            "2,Kt,40,80,write,\n2,baud,19200,19200,unchanged,\n2,address,2,2,unchanged,\n");
  EXPECT_EQ(Writes(InstantWire()), 0);

  // Address 1 is in the file too, but --only keeps it out of both the writing and the report, so
  // its Umin stays 180 although the file says 190.
  r = RunInstant(Args({"apply", file, "--only", "2"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(instant.Instruments()[0].params[1], 180.0);
  EXPECT_EQ(instant.Instruments()[1].params[0], 80.0);
  EXPECT_EQ(r.out,
            "address,field,was,file,result,reason\n2,Kt,40,80,written,\n"
            "2,baud,19200,19200,unchanged,\n2,address,2,2,unchanged,\n");
}

TEST_F(LineFileTest, RefusalsSendNothing) {
  instant.AddInstrument(At19200('U', 1));
  instant.AddInstrument(At19200('F', 2));
  struct Case {
    std::string tables;
    std::string reason;
  };
  // In turn: a kind other than the one that answers; a Umin of 400 checked against the Umax of 250
  // the instrument holds, as the file gives none; a move from address 1 to 2, where another
  // instrument answers; a firmware number that doesn't match.
  const Case cases[] = {
      {"[[line.instrument]]\naddress = 1\nkind = \"I\"\n", "the file says kind I"},
      {"[[line.instrument]]\naddress = 1\nUmin = 400\n", "Umin 400 would be above Umax 250"},
      {"[[line.instrument]]\naddress = 2\nfrom = 1\n",
       "address 2 at 19200 baud answers already (kind F)"},
      {"[[line.instrument]]\naddress = 1\nfirmware = 4\n", "the file says firmware 4"},
  };
  for (const Case& c : cases) {
    Write("[[line]]\nport = \"elsewhere\"\nbaud = 19200\n" + c.tables);
    // Each case counts its own requests only. Reads may go out here, since some refusals depend on
    // what the instrument answers; writes may not.
    instant.ClearTraffic();
    const CliResult r = RunInstant(Args({"apply", file}));
    EXPECT_EQ(r.code, 2) << c.tables << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.tables << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(Writes(InstantWire()), 0) << c.tables;
  }
  // A file with errors: its file, line and key; not one request.
  Write("[[line]]\nport = \"p\"\n[[line.instrument]]\naddress = 1\nUmax = \"high\"\n");
  instant.ClearTraffic();
  const CliResult r = RunInstant(Args({"apply", file}));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(file + ":5: line[1].instrument[1].Umax: a number is expected"),
            std::string::npos)
      << r.err;
  // Stricter than counting writes: a file that fails to load must stop the command before it reads
  // anything. The bad Umax stands on the file's fifth line, hence ":5:" above.
  EXPECT_TRUE(InstantWire().empty());
}

TEST_F(LineFileTest, APortLostHalfWayIsReportedAndTheRerunFinishesIt) {
  for (std::uint8_t address : {1, 2, 3}) instant.AddInstrument(At19200('U', address));
  Write(
      "[[line]]\nport = \"p\"\nbaud = 19200\n"
      "[[line.instrument]]\naddress = 1\nUmax = 301\n"
      "[[line.instrument]]\naddress = 2\nUmax = 302\n"
      "[[line.instrument]]\naddress = 3\nUmax = 303\n");
  // The port goes with the read-back of the second voltmeter (its first read is the plan's).
  instant.AddFault({sim::Fault::Vanish, 2, kCmdReadParam3, 1, 1, 4});
  CliResult r = RunInstant(Args({"apply", file}));
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.err.find("apply the file again"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("1,Umax,250,301,written,\n"), std::string::npos) << r.out;
  // The value may have reached the instrument, but without the read-back it can't be confirmed, so
  // the row is "failed" and not "written". Address 3 was not reached and is "not done".
  EXPECT_NE(r.out.find("2,Umax,250,302,failed,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3,Umax,250,303,not done,\n"), std::string::npos) << r.out;
  EXPECT_EQ(instant.Instruments()[2].params[2], 250.0);

  instant.ClearFaults();
  r = RunInstant(Args({"apply", file}));
  EXPECT_EQ(r.code, 0) << r.err;
  // What the first run finished is found in place and not written again, which makes applying the
  // same file twice harmless. The row of address 2 is not checked, only its final value below.
  EXPECT_NE(r.out.find("1,Umax,301,301,unchanged,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3,Umax,250,303,written,\n"), std::string::npos) << r.out;
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(instant.Instruments()[i].params[2], 301.0 + static_cast<double>(i));
}

TEST_F(LineFileTest, ANewInstrumentTakesOverTheEntryOfTheOneItReplaces) {
  sim::Instrument old = At19200('U', 3);
  // Umin 170 and Umax 260 differ from the 180 and 250 seen on other voltmeters here, so the new
  // instrument can only get them from the file.
  old.params = {75, 170, 260};
  old.SetUserText("Щит 7");
  instant.AddInstrument(old);
  instant.AddInstrument(At19200('I', 4));
  ASSERT_EQ(RunInstant(Args({"backup", "--address", "3,4", "--out", file})).code, 0);

  // While the old one answers at its place nothing is written.
  instant.AddInstrument(sim::NewInstrument('U'));
  // The new instrument is already on the line, yet the place it should take is still occupied:
  // moving it there would put two instruments on one address.
  CliResult r = RunInstant(Args({"replace", file, "--address", "3"}));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("address 3 at 19200 baud answers (kind U)"), std::string::npos) << r.err;

  // The old one gone; the new one found by the survey at its factory place.
  instant.WithInstruments(
      [](std::vector<sim::Instrument>& instruments) { instruments.erase(instruments.begin()); });
  instant.ClearTraffic();
  // Without --from the command has to find the new instrument itself. Address 4 answers as well,
  // but it has an entry in the file and so is not a candidate.
  r = RunInstant(Args({"replace", file, "--address", "3"}));
  EXPECT_EQ(r.code, 0) << r.err;
  auto instruments = instant.Instruments();
  sim::Instrument* fresh = Held(3, instruments);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->baudIndex, kFast);
  EXPECT_EQ(fresh->params, (std::array<double, 3>{75, 170, 260}));
  // 5 characters and 27 spaces, again 32, so nothing of an earlier text can remain at the end.
  EXPECT_EQ(fresh->UserTextUtf8(), "Щит 7" + std::string(27, ' '));
  EXPECT_NE(r.out.find("3,address,0,3,written,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3,baud,2400,19200,written,\n"), std::string::npos) << r.out;
  // Covers the whole file, so it also shows that address 4 was left as it was.
  EXPECT_EQ(RunInstant(Args({"diff", file})).code, 0);
}

TEST_F(LineFileTest, AReplacementIsRefusedWhenItCannotBeTold) {
  instant.AddInstrument(At19200('U', 3));
  ASSERT_EQ(RunInstant(Args({"backup", "--address", "3", "--out", file})).code, 0);
  // Empties the line once the file is taken, so the place at address 3 is free and each refusal
  // below has another cause.
  instant.WithInstruments([](std::vector<sim::Instrument>& instruments) { instruments.clear(); });
  struct Case {
    std::vector<sim::Instrument> newOnes;
    std::vector<std::string> options;
    std::string reason;
  };
  sim::Instrument second = sim::NewInstrument('U');
  // Moves the second one off the factory address, so the two answer separately instead of both at
  // the same place.
  second.address = 9;
  // In the last case a new voltmeter does wait at its factory place, but --from names address 5:
  // the command must keep to the place it was given and not fall back on a survey.
  const Case cases[] = {
      {{sim::NewInstrument('U'), second}, {}, "more than one new instrument answers"},
      {{sim::NewInstrument('I')}, {}, "the file says kind U"},
      {{}, {}, "no instrument answers outside the file's places"},
      {{sim::NewInstrument('U')}, {"--from", "5", "--from-baud", "2400"}, "no instrument answers"},
  };
  for (const Case& c : cases) {
    // Assigns the whole vector, so no instrument of the case before stays on the line.
    instant.WithInstruments(
        [&](std::vector<sim::Instrument>& instruments) { instruments = c.newOnes; });
    instant.ClearTraffic();
    std::vector<std::string> args{"replace", file, "--address", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = RunInstant(Args(args));
    // Only failure is required here, not a particular exit code; the reason in the message tells
    // the cases apart.
    EXPECT_NE(r.code, 0) << c.reason;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(Writes(InstantWire()), 0) << c.reason;
  }
}

}  // namespace
}  // namespace k5861::cli::test
