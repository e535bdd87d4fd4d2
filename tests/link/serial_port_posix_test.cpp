// The POSIX serial port on a pseudo-terminal of its own: line settings, exclusive use, and the
// read and write time-outs (which deadline ended a call: by what it returned, never by a bound
// on elapsed time).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "link/baud.h"
#include "link/serial_port.h"
#include "link/speed_posix.h"

namespace k5861 {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The far end of the line: the master side of a pseudo-terminal.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name) slavePath_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() { CloseMaster(); }

  bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }
  // The line settings the port has set: a pseudo-terminal's two sides share one termios.
  bool LineSettings(termios* tio) const { return tcgetattr(master_, tio) == 0; }

  void Send(const Bytes& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Whatever the port wrote, until `count` bytes or `timeoutMs` of silence.
  Bytes Receive(std::size_t count, int timeoutMs = 1000) const {
    Bytes got;
    while (got.size() < count) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, timeoutMs) <= 0) break;
      std::uint8_t buffer[4096];
      const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

// Sends `bytes` to the port `after` from now unless Cancel comes first. A read that should have
// ended long before then but still waits takes them, and the count it returns shows it, with no
// bound on elapsed time that a loaded machine could break.
class LateBytes {
 public:
  LateBytes(const PtyPair& pty, Bytes bytes, std::chrono::milliseconds after)
      : thread_([this, &pty, bytes = std::move(bytes), after] {
          std::unique_lock lock(mu_);
          if (!cancelled_changed_.wait_for(lock, after, [this] { return cancelled_; }))
            pty.Send(bytes);
        }) {}
  ~LateBytes() { Cancel(); }
  void Cancel() {
    {
      std::lock_guard lock(mu_);
      cancelled_ = true;
    }
    cancelled_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cancelled_changed_;
  bool cancelled_ = false;
  std::thread thread_;
};

SerialTimeouts Timeouts(int interval, int multiplier, int constant, int writeConstant = 1000,
                        int writeMultiplier = 9) {
  SerialTimeouts t;
  t.readInterval = interval;
  t.readTotalMultiplier = multiplier;
  t.readTotalConstant = constant;
  t.writeTotalMultiplier = writeMultiplier;
  t.writeTotalConstant = writeConstant;
  return t;
}

class SerialPortPosix : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal: " << std::strerror(errno); }
  std::unique_ptr<SerialPort> Open(const SerialTimeouts& timeouts, int baud = 2400) {
    SerialError error;
    auto port = OpenSerialPort(pty.SlavePath(), baud, timeouts, &error);
    EXPECT_TRUE(port) << error.text;
    return port;
  }

  PtyPair pty;
};

// Interval 50 ms; total 20 * 10 + 800 = 1000 ms for a 10-byte read.
const SerialTimeouts kReadTimeouts = Timeouts(50, 20, 800);

TEST_F(SerialPortPosix, ReadReturnsAtOnceWhenAllBytesAreIn) {
  auto port = Open(kReadTimeouts);
  ASSERT_TRUE(port);
  const Bytes sent{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  pty.Send(sent);
  std::uint8_t buffer[10] = {};
  LateBytes late(pty, {13}, std::chrono::milliseconds(500));  // a read that waited on
  EXPECT_EQ(port->Read(buffer, 10), 10);
  late.Cancel();
  EXPECT_EQ(Bytes(buffer, buffer + 10), Bytes(sent.begin(), sent.begin() + 10));
  // The rest stays for the next call; the late byte never came.
  EXPECT_EQ(port->Read(buffer, 10), 2);
  EXPECT_EQ(buffer[0], 11);
}

// Interval 50 ms; total 20 * 10 + 10000 ms: a read that ends on the total takes the late byte.
const SerialTimeouts kLongTotal = Timeouts(50, 20, 10000);

TEST_F(SerialPortPosix, PartialBurstEndsOnTheIntervalTimeout) {
  auto port = Open(kLongTotal);
  ASSERT_TRUE(port);
  pty.Send({1, 2, 3, 4});
  std::uint8_t buffer[10] = {};
  LateBytes late(pty, {5}, std::chrono::milliseconds(2000));
  EXPECT_EQ(port->Read(buffer, 10), 4) << "the total time-out ended the read, not the interval";
}

TEST_F(SerialPortPosix, SilenceEndsOnTheTotalTimeout) {
  // A total constant above the interval, and below what the multiplier adds for ten bytes: a read
  // ending on the interval or without the multiplier falls short of its bound.
  auto port = Open(Timeouts(50, 20, 100));
  ASSERT_TRUE(port);
  std::uint8_t buffer[10] = {};
  for (const int count : {10, 1}) {
    SCOPED_TRACE(count);
    // A read that outlived its total by far takes the late byte.
    LateBytes late(pty, {1}, std::chrono::milliseconds(2000));
    const auto start = Clock::now();
    EXPECT_EQ(port->Read(buffer, count), 0);
    // The total grows with the number of bytes asked for: 20 * count + 100 ms.
    EXPECT_GE(MsSince(start), 20 * count + 100);
    late.Cancel();
  }
}

TEST_F(SerialPortPosix, IntervalCountsOnlyAfterTheFirstByte) {
  auto port = Open(kLongTotal);
  ASSERT_TRUE(port);
  // Three bytes after four interval times of silence; a read that then waited for its total
  // takes the fourth.
  LateBytes first(pty, {7, 8, 9}, std::chrono::milliseconds(200));
  LateBytes late(pty, {10}, std::chrono::milliseconds(2000));
  std::uint8_t buffer[10] = {};
  const auto start = Clock::now();
  const int got = port->Read(buffer, 10);
  const auto elapsed = MsSince(start);
  late.Cancel();
  EXPECT_EQ(got, 3);
  EXPECT_GE(elapsed, 200);
}

TEST_F(SerialPortPosix, EveryByteValuePassesUntouched) {
  auto port = Open(kReadTimeouts);
  ASSERT_TRUE(port);
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  // Line to port: no CR/LF translation, no flow-control or signal characters, no echo.
  pty.Send(all);
  Bytes got(256);
  EXPECT_EQ(port->Read(got.data(), 256), 256);
  EXPECT_EQ(got, all);
  EXPECT_TRUE(pty.Receive(1, 100).empty()) << "input was echoed";
  // Port to line: no output processing.
  EXPECT_EQ(port->Write(all.data(), 256), 256);
  EXPECT_EQ(pty.Receive(256), all);
}

TEST_F(SerialPortPosix, LineSettingsAtEveryRate) {
  const speed_t speeds[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600, B19200};
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    SCOPED_TRACE(kBaudRates[i]);
    auto port = Open(TimeoutsForBaud(kBaudRates[i]), kBaudRates[i]);
    ASSERT_TRUE(port);
    termios tio{};
    ASSERT_TRUE(pty.LineSettings(&tio)) << std::strerror(errno);
    EXPECT_EQ(cfgetospeed(&tio), speeds[i]);
    EXPECT_EQ(cfgetispeed(&tio), speeds[i]);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_iflag & IGNBRK, static_cast<tcflag_t>(IGNBRK)) << "a break would read as NUL";
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
  }
}

// The speed table both ways: the line's nine rates and the others the simulator may be set to;
// a rate of no constant has none, a constant of no rate reads as 0.
TEST(PosixSpeed, EachRateItsConstantAndBack) {
  const struct {
    int baud;
    speed_t speed;
  } cases[] = {{110, B110},   {150, B150},     {300, B300},       {600, B600},      {1200, B1200},
               {2400, B2400}, {4800, B4800},   {9600, B9600},     {19200, B19200},  {50, B50},
               {1800, B1800}, {38400, B38400}, {115200, B115200}, {230400, B230400}};
  for (const auto& c : cases) {
    ASSERT_TRUE(PosixSpeedOf(c.baud).has_value()) << c.baud;
    EXPECT_EQ(*PosixSpeedOf(c.baud), c.speed) << c.baud;
    EXPECT_EQ(BaudOfPosixSpeed(c.speed), c.baud);
  }
  for (const int baud : {0, 1234, 14400, -9600}) EXPECT_FALSE(PosixSpeedOf(baud)) << baud;
  EXPECT_EQ(BaudOfPosixSpeed(B0), 0);
}

TEST_F(SerialPortPosix, SecondOpenerIsRefusedUntilTheFirstCloses) {
  auto first = Open(kReadTimeouts);
  ASSERT_TRUE(first);
  SerialError error;
  EXPECT_FALSE(OpenSerialPort(pty.SlavePath(), 2400, kReadTimeouts, &error));
  EXPECT_EQ(error.kind, SerialErrorKind::Busy) << error.text;
  first.reset();
  EXPECT_TRUE(OpenSerialPort(pty.SlavePath(), 2400, kReadTimeouts, &error)) << error.text;
}

TEST_F(SerialPortPosix, UnopenableNamesGiveTheirReason) {
  const auto file =
      std::filesystem::temp_directory_path() / ("k5861-not-a-port-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  const struct {
    std::string name;
    SerialErrorKind kind;
  } rows[] = {
      {"", SerialErrorKind::NotFound},
      {"/dev/k5861-no-such-port", SerialErrorKind::NotFound},
      {file.string(), SerialErrorKind::NotAPort},
      // Character devices, but no terminals: /dev/zero's zeros would pass every checksum.
      {"/dev/zero", SerialErrorKind::NotAPort},
      {"/dev/null", SerialErrorKind::NotAPort},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SerialError error;
    EXPECT_FALSE(OpenSerialPort(row.name, 2400, kReadTimeouts, &error));
    EXPECT_EQ(error.kind, row.kind) << SerialErrorName(error.kind);
    EXPECT_FALSE(error.text.empty());
  }
  SerialError error;
  OpenSerialPort("/dev/k5861-no-such-port", 2400, kReadTimeouts, &error);
  EXPECT_EQ(error.text, std::strerror(ENOENT));
  EXPECT_EQ(error.code, ENOENT);
  std::ifstream check(file);
  std::string content;
  check >> content;
  EXPECT_EQ(content, "x") << "the file was written to";
  std::filesystem::remove(file);
}

// A process of its own with the slave side of `pty` open (as another program grabbing the port
// would) and, when `withMaster`, the master side too (as the far end of the line would).
class HoldingProcess {
 public:
  HoldingProcess(const std::string& slavePath, int masterFd, bool withMaster) {
    pid_ = fork();
    if (pid_ == 0) {
      const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
      if (!withMaster) close(masterFd);
      if (slave < 0) _exit(1);
      for (;;) pause();
    }
  }
  ~HoldingProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Waits until process `pid` shows `path` among its open descriptors.
bool WaitUntilHolding(pid_t pid, const std::string& path) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
         !ec && it != end; it.increment(ec)) {
      std::error_code linkEc;
      if (std::filesystem::read_symlink(it->path(), linkEc).string() == path) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(SerialPortPosix, AnotherProgramHoldingThePortIsNamed) {
  HoldingProcess other(pty.SlavePath(), pty.MasterFd(), false);
  ASSERT_GT(other.Pid(), 0);
  ASSERT_TRUE(WaitUntilHolding(other.Pid(), pty.SlavePath()));
  SerialError error;
  EXPECT_FALSE(OpenSerialPort(pty.SlavePath(), 2400, kReadTimeouts, &error));
  EXPECT_EQ(error.kind, SerialErrorKind::Busy);
  std::ifstream comm("/proc/" + std::to_string(other.Pid()) + "/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_EQ(error.holder, name + " (PID " + std::to_string(other.Pid()) + ")");
}

TEST_F(SerialPortPosix, TheFarEndOfThePseudoTerminalIsNoCompetitor) {
  HoldingProcess farEnd(pty.SlavePath(), pty.MasterFd(), true);
  ASSERT_GT(farEnd.Pid(), 0);
  ASSERT_TRUE(WaitUntilHolding(farEnd.Pid(), pty.SlavePath()));
  auto port = Open(kReadTimeouts);
  EXPECT_TRUE(port);
}

TEST_F(SerialPortPosix, DiscardInputDropsWhatWaits) {
  auto port = Open(kReadTimeouts);
  ASSERT_TRUE(port);
  pty.Send({0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(port->WaitForInput(5000)) << "the bytes did not reach the tty's buffer";
  port->DiscardInput();
  pty.Send({1, 2});
  std::uint8_t buffer[10] = {};
  ASSERT_EQ(port->Read(buffer, 10), 2);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{1, 2}));
  EXPECT_EQ(port->LastError().kind, SerialErrorKind::None);
}

TEST_F(SerialPortPosix, VanishingLineEndsCallsAtOnce) {
  // Time-outs far longer than the test may take: only noticing the hang-up can end the calls.
  auto port = Open(Timeouts(3000, 20, 10000, 10000));
  ASSERT_TRUE(port);
  std::thread pull([this] {
    pty.Send({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.CloseMaster();
  });
  std::uint8_t buffer[10] = {};
  const int got = port->Read(buffer, 10);
  pull.join();
  EXPECT_EQ(got, 3) << "bytes that arrived before the line went are returned";

  // A call that waited out its time-out would end with 0 bytes, not the hang-up.
  EXPECT_EQ(port->Read(buffer, 10), -1);
  EXPECT_EQ(port->LastError().kind, SerialErrorKind::HangUp);
  const Bytes request{0x10, 0x05, 0x9E, 0, 0, 0, 0xA3, 0x16};
  EXPECT_EQ(port->Write(request.data(), 8), -1);
}

TEST_F(SerialPortPosix, ReadOnALineThatIsAlreadyGoneFails) {
  auto port = Open(Timeouts(3000, 20, 10000));
  ASSERT_TRUE(port);
  pty.CloseMaster();
  std::uint8_t buffer[10] = {};
  EXPECT_EQ(port->Read(buffer, 10), -1);
  EXPECT_EQ(port->LastError().kind, SerialErrorKind::HangUp);
}

TEST_F(SerialPortPosix, WriteDeliversAndGivesUpWhenTheLineIsStuck) {
  // No per-byte allowance, or a flood would be given hours.
  auto port = Open(Timeouts(50, 20, 800, 100, 0));
  ASSERT_TRUE(port);
  const Bytes request{0x10, 0x05, 0x9E, 0, 0, 0, 0xA3, 0x16};
  EXPECT_EQ(port->Write(request.data(), 8), 8);
  EXPECT_EQ(pty.Receive(8), request);

  // Nobody reads the far end: the buffers fill, and the write ends at its time-out with what
  // fitted.
  const Bytes flood(1 << 20, 0x55);
  const int written = port->Write(flood.data(), static_cast<int>(flood.size()));
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(flood.size()));
  // Once the buffers are full for good (the kernel may still free a little room after the
  // flood gave up), a write that gets nothing out is a failed call, after the time-out.
  int result = 0;
  long long failedMs = 0;
  for (int attempt = 0; attempt < 10000 && result >= 0; ++attempt) {
    const auto start = Clock::now();
    result = port->Write(request.data(), 8);
    failedMs = MsSince(start);
  }
  EXPECT_EQ(result, -1);
  EXPECT_GE(failedMs, 100);
}

}  // namespace
}  // namespace k5861
