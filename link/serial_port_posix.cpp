// The serial port on POSIX systems: a tty opened non-blocking, configured raw 8N1, with the
// read and write time-outs of the Windows serial driver rebuilt on poll() and a monotonic clock.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "link/baud.h"
#include "link/serial_port.h"
#include "link/speed_posix.h"
#ifdef __linux__
#include <linux/serial.h>

#include "link/port_holders_linux.h"
#endif

namespace k5861 {

namespace {

using Clock = std::chrono::steady_clock;

void SetError(SerialError* error, SerialError value) {
  if (error) *error = std::move(value);
}

// The name of the group that owns `path`, where it can be read.
std::string OwnerGroup(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  group entry{};
  group* found = nullptr;
  char buffer[4096];
  if (getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
  return found->gr_name;
}

// The other programs holding the device (by number, whatever path they opened), where /proc
// shows them. The far end of one of our own pseudo-terminal lines does not count.
std::string HolderOf(const std::string& path) {
#ifdef __linux__
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  const int ptyIndex = ec ? -1 : detail::PtyIndexOf(canonical.string());
  return detail::DescribeHolders(detail::OtherPortHolders(st.st_rdev, ptyIndex, "/proc", getpid()));
#else
  (void)path;
  return {};
#endif
}

// The open failed with `code`: the reason, with the owning group or the holder where they help.
SerialError OpenFailure(const std::string& path, int code) {
  SerialError error = SerialErrorFromSystem(code);
  if (error.kind == SerialErrorKind::Permission) error.ownerGroup = OwnerGroup(path);
  if (error.kind == SerialErrorKind::Busy) error.holder = HolderOf(path);
  return error;
}

// The line runs at one of the nine rates only.
std::optional<speed_t> SpeedFor(int baud) {
  return BaudIndexOf(baud) >= 0 ? PosixSpeedOf(baud) : std::nullopt;
}

// Milliseconds from now to `deadline`, rounded up so that poll() never wakes before it and
// the loop does not spin through the last fraction of a millisecond.
int MsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Raw 8N1, receiver on, modem lines ignored, no flow control of either kind, reads that
// return at once (the time-outs are ours). Whatever the driver refuses it keeps.
void ConfigureLine(int fd, int baud) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // A line held in break (a cable pulled at the instrument's end) would read as NUL bytes.
  tio.c_iflag |= IGNBRK;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (const auto speed = SpeedFor(baud)) {
    cfsetispeed(&tio, *speed);
    cfsetospeed(&tio, *speed);
  }
  tcsetattr(fd, TCSANOW, &tio);
  // DTR and RTS held off. Pseudo-terminals refuse modem-line requests; that is no error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);
#ifdef __linux__
  // USB adapters hold received bytes up to their latency timer (16 ms on common FTDI chips)
  // before passing them on; low-latency mode passes them at once. Drivers without it refuse.
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
#endif
}

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort(int fd, const SerialTimeouts& timeouts) : fd_(fd), timeouts_(timeouts) {}

  ~PosixSerialPort() override {
    // Exclusive mode belongs to the tty, not to this descriptor: give it back so that the
    // device can be opened again while some other holder keeps it alive.
    ioctl(fd_, TIOCNXCL);
    close(fd_);  // also drops the flock
  }

  void DiscardInput() override {
    if (!gone_) tcflush(fd_, TCIFLUSH);
  }

  SerialError LastError() const override { return lastError_; }

  bool WaitForInput(int ms) override {
    if (gone_) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = poll(&pfd, 1, MsUntil(deadline));
      if (ready < 0 && errno == EINTR) continue;  // as in Read: the deadline is absolute
      int failure = 0;
      if (ready < 0)
        failure = errno;
      else if (ready == 0)
        return false;
      else if (pfd.revents & POLLNVAL)
        failure = EBADF;
      else if (pfd.revents & POLLIN)
        return true;  // a hang-up with it shows in the read
      else if (pfd.revents & (POLLHUP | POLLERR))
        failure = EIO;
      else
        continue;
      Fail(0, failure);
      return false;
    }
  }

  int Read(std::uint8_t* buffer, int count) override {
    if (gone_) return -1;
    if (count <= 0) return 0;
    const auto start = Clock::now();
    int got = 0;
    Clock::time_point lastByte{};
    while (got < count) {
      // With no time-out in force the read waits for all bytes, as the Windows driver does.
      const auto deadline = ReadDeadline(timeouts_, start, count, got, lastByte);
      const int waitMs = deadline ? MsUntil(*deadline) : -1;
      if (deadline && waitMs == 0) break;

      pollfd pfd{fd_, POLLIN, 0};
      const int ready = poll(&pfd, 1, waitMs);
      // A signal meant for someone else (a debugger, a child exiting, a profiler tick) must not
      // end the read early: retry. The deadlines are absolute, so a retry never lengthens it.
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Fail(got, errno);
      if (ready == 0) continue;  // the loop head sees the deadline pass
      if (pfd.revents & POLLNVAL) return Fail(got, EBADF);
      if (pfd.revents & POLLIN) {
        const ssize_t n = read(fd_, buffer + got, static_cast<std::size_t>(count - got));
        if (n > 0) {
          got += static_cast<int>(n);
          lastByte = Clock::now();
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool hungUp = (pfd.revents & (POLLHUP | POLLERR)) != 0;
        if (n < 0 && !hungUp && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // Readable yet nothing to read, or EIO: the tty was hung up (adapter pulled out, the
        // other end of a pseudo-terminal closed).
        return Fail(got, n < 0 && errno != EAGAIN ? errno : EIO);
      }
      if (pfd.revents & (POLLHUP | POLLERR)) return Fail(got, EIO);
    }
    return got;
  }

  int Write(const std::uint8_t* data, int count) override {
    if (gone_) return -1;
    if (count <= 0) return 0;
    const bool hasTotal = timeouts_.writeTotalMultiplier > 0 || timeouts_.writeTotalConstant > 0;
    const auto deadline =
        Clock::now() +
        std::chrono::milliseconds(static_cast<long long>(timeouts_.writeTotalMultiplier) * count +
                                  timeouts_.writeTotalConstant);
    int done = 0;
    while (done < count) {
      const ssize_t n = write(fd_, data + done, static_cast<std::size_t>(count - done));
      if (n > 0) {
        done += static_cast<int>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;  // as in Read: someone else's signal
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        const int code = errno;
        lastError_ = SerialErrorFromSystem(code);
        gone_ = code == EIO || code == ENXIO || code == ENODEV;
        if (gone_) lastError_.kind = SerialErrorKind::HangUp;
        return -1;
      }
      // The output buffer is full: wait for room until the write time-out.
      const int waitMs = hasTotal ? MsUntil(deadline) : -1;
      if (waitMs == 0) break;
      pollfd pfd{fd_, POLLOUT, 0};
      const int ready = poll(&pfd, 1, waitMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        gone_ = ready > 0;
        lastError_ = SerialErrorFromSystem(ready < 0 ? errno : EIO);
        if (gone_) lastError_.kind = SerialErrorKind::HangUp;
        return -1;
      }
    }
    if (done > 0) return done;
    // Nothing written before the time-out is a failed call.
    lastError_ = SerialErrorFromSystem(ETIMEDOUT);
    return -1;
  }

 private:
  // The device is gone or the descriptor is unusable: what arrived so far, else failure.
  // Every later call fails at once.
  int Fail(int got, int code) {
    gone_ = true;
    lastError_ = SerialErrorFromSystem(code);
    lastError_.kind = SerialErrorKind::HangUp;
    return got > 0 ? got : -1;
  }

  int fd_;
  SerialTimeouts timeouts_;
  bool gone_ = false;
  SerialError lastError_;
};

}  // namespace

std::unique_ptr<SerialPort> OpenSystemSerialPort(const std::string& name, int baud,
                                                 const SerialTimeouts& timeouts,
                                                 SerialError* error) {
  if (name.empty()) {
    SetError(error, SerialError{SerialErrorKind::NotFound, 0, "no port selected", {}, {}});
    return nullptr;
  }
  const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    SetError(error, OpenFailure(name, code));
    return nullptr;
  }
  // Only a terminal can be a serial line: never write frames into a file, nor take /dev/zero's
  // endless zeros (whose checksum holds) for an instrument.
  if (!isatty(fd)) {
    SetError(error, SerialError{SerialErrorKind::NotAPort, ENOTTY, "not a serial port", {}, {}});
    close(fd);
    return nullptr;
  }
  // Exclusive use. The lock keeps out every other opener that asks for it, this program
  // included; TIOCEXCL keeps other programs out (but not root); and a program that holds the
  // device without either is found through /proc and refused by name.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    close(fd);
    SetError(error, OpenFailure(name, code));
    return nullptr;
  }
  if (const std::string holder = HolderOf(name); !holder.empty()) {
    close(fd);
    SerialError busy = SerialErrorFromSystem(EBUSY);
    busy.holder = holder;
    SetError(error, std::move(busy));
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  ConfigureLine(fd, baud);
  return std::make_unique<PosixSerialPort>(fd, timeouts);
}

}  // namespace k5861
