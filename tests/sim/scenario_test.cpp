// Scenario text: what a good file sets up, and how a bad one is refused.
#include "sim/scenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "link/commands.h"

namespace k5861::sim {
namespace {

using namespace std::chrono_literals;

TEST(ScenarioTest, SetsUpInstrumentsWithTheirData) {
  // The text mixes what the parser must tolerate: CRLF and LF line ends, a blank line,
  // indentation, whole-line and trailing comments. In the text directive the # is content, so the
  // expected user text below still ends in "#2".
  const std::string text =
      "# two instruments\r\n"
      "\n"
      "instrument kind=P address=0x11 version=3 baud=9600 status=0x00AB drift=1\r\n"
      "reading I a 2.75   # phase a current\n"
      "param 2 7.5\n"
      "text Щит #2\n"
      "cut 9\n"
      "cutreading P _ -12.5\n"
      "adc 2 -200 32767 0\n"
      "  instrument kind=F baud=any blank=1\n"
      "reading F - 49.9\n";
  LineSimulator sim;
  std::string error;
  ASSERT_TRUE(LoadScenario(text, sim, &error)) << error;
  const auto line = sim.Instruments();
  // Fatal on a mismatch, because line[0] and line[1] are indexed below.
  ASSERT_EQ(line.size(), 2u);

  const Instrument& p = line[0];
  EXPECT_EQ(p.kind, 'P');
  EXPECT_EQ(p.address, 0x11);
  EXPECT_EQ(p.version, 3);
  // The rate is held as an index, not as the number in the file: 9600 becomes 7, and baud=any
  // becomes -1 for the second instrument.
  EXPECT_EQ(p.baudIndex, 7);
  EXPECT_EQ(p.status, 0x00AB);
  EXPECT_TRUE(p.drift);
  EXPECT_DOUBLE_EQ(p.readings.at({'I', 'a'}), 2.75);
  EXPECT_DOUBLE_EQ(p.readings.at({'U', 'a'}), 230.0);  // the rest from the kind's defaults
  // Slots count from 1 in the file and from 0 in the array, so "param 2" lands in params[1].
  EXPECT_DOUBLE_EQ(p.params[1], 7.5);
  // The text is padded with spaces to 32 characters, counted as characters and not as UTF-8 bytes:
  // 6 given and 26 added.
  EXPECT_EQ(p.UserTextUtf8(), "Щит #2" + std::string(26, ' '));
  EXPECT_EQ(p.cutNumber, 9);
  EXPECT_DOUBLE_EQ(p.cutReadings.at({'P', '_'}), -12.5);
  EXPECT_EQ(p.adcSamples.at(2), (std::vector<std::int16_t>{-200, 32767, 0}));

  const Instrument& f = line[1];
  EXPECT_EQ(f.kind, 'F');
  EXPECT_EQ(f.address, 0);
  EXPECT_EQ(f.baudIndex, -1);
  EXPECT_FALSE(f.drift);
  ASSERT_EQ(f.readings.size(), 1u);  // blank: only what the file gives
  // Phase "-" in the file becomes the key 0, while "_" above is kept as the character itself.
  EXPECT_DOUBLE_EQ(f.readings.at({'F', 0}), 49.9);
  EXPECT_TRUE(f.adcSamples.empty());
}

TEST(ScenarioTest, FaultsAndTurnaroundReachTheLine) {
  LineSimulator sim;
  std::string error;
  ASSERT_TRUE(
      LoadScenario("instrument kind=U address=5 baud=19200\n"
                   "fault kind=short address=5 command=0x9E split=4 count=-1\n"
                   "turnaround 25\n",
                   sim, &error))
      << error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  const int fd = ::open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // Raw mode keeps the terminal layer from holding bytes back for a line end, echoing them or
  // translating them; the speed matches the instrument's baud=19200.
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B19200);
  ::tcsetattr(fd, TCSANOW, &tio);

  RequestBytes req{};
  CompleteRequest(req, 5, kCmdReadInfo);
  ASSERT_EQ(::write(fd, req.data(), req.size()), 8);
  ASSERT_TRUE(sim.WaitForRequests(1, 2000ms));
  std::vector<std::uint8_t> got;
  // Reading stops at a full reply or after 300 ms of silence. The short fault never fills a reply,
  // so here the silence ends it; 300 ms leaves ample room for the 25 ms turnaround.
  for (pollfd p{fd, POLLIN, 0}; got.size() < kReplySize && ::poll(&p, 1, 300) == 1;) {
    std::uint8_t buf[16];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A failed read must leave before the insert, where a negative n would give an invalid range.
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  ::close(fd);
  EXPECT_EQ(got.size(), 4u);

  const auto traffic = sim.Traffic();
  ASSERT_EQ(traffic.size(), 2u);
  // Entry 0 is the request and entry 1 the reply. Only a lower bound is checked, since scheduling
  // can lengthen the gap.
  EXPECT_GE(traffic[1].firstByte - traffic[0].lastByte, 25ms);
}

TEST(ScenarioTest, ErrorNamesTheLineAndLeavesTheSimulatorUntouched) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"instrument kind=P\nfrobnicate 1\n", "line 2: unknown directive 'frobnicate'"},
      {"reading I a 1\n", "line 1: 'reading' needs an 'instrument' line before it"},
      {"instrument\nreading X a 1\n", "line 2: quantity 'X' is not one of I U F P Q"},
      {"instrument\nreading I d 1\n", "line 2: phase 'd' is not one of a b c _ -"},
      {"instrument\nreading I a 1.5x\n", "line 2: value: '1.5x' is not a number"},
      {"instrument\nreading I a\n", "line 2: expected: reading QUANTITY PHASE VALUE"},
      {"instrument\n\n# x\nparam 4 1\n", "line 4: slot: 4 is out of range 1..3"},
      {"instrument baud=2000\n", "line 1: baud 2000 is not one of the nine rates"},
      {"instrument address=256\n", "line 1: address: 256 is out of range 0..255"},
      {"instrument colour=red\n", "line 1: unknown setting 'colour'"},
      {"instrument kind\n", "line 1: expected key=value, got 'kind'"},
      {"instrument\nadc 8 1 2\n", "line 2: channel: 8 is out of range 1..7"},
      {"instrument\nadc 1 40000\n", "line 2: sample: 40000 is out of range -32768..32767"},
      {"fault kind=loud\n", "line 1: fault kind 'loud' is not one of"},
      {"fault address=1\n", "line 1: fault needs kind=..."},
      {"turnaround -1\n", "line 1: turnaround must lie between 0 and 60000 ms"},
      // One sign at most, and no overflow on the way to the range check.
      {"instrument address=--5\n", "line 1: address: '--5' is not a whole number"},
      {"instrument address=+-5\n", "line 1: address: '+-5' is not a whole number"},
      {"instrument\n\nadc 1 --9223372036854775808\n",
       "line 3: sample: '--9223372036854775808' is not a whole number"},
      {"instrument\nadc 1 -9223372036854775809\n",
       "line 2: sample: -9223372036854775809 is out of range -32768..32767"},
      {"instrument\nreading I a +-1\n", "line 2: value: '+-1' is not a number"},
      {"instrument\ntext 0123456789012345678901234567890123\n",
       "line 2: the user text is longer than 32 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LineSimulator sim;
    std::string error;
    EXPECT_FALSE(LoadScenario(c.text, sim, &error));
    // rfind from position 0 is a prefix test, so a row may leave off the tail of a message, as the
    // one for kind=loud does.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    // Several rows have a valid instrument line before the bad one; even that instrument must not
    // reach the simulator when loading fails.
    EXPECT_TRUE(sim.Instruments().empty());
  }
}

}  // namespace
}  // namespace k5861::sim
