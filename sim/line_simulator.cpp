// The line behind a pseudo-terminal: a worker thread reads the program's requests from the master
// side and writes the engine's replies at their time.
#include "sim/line_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/baud.h"
#include "link/commands.h"
#include "link/precise_timing.h"
#include "link/speed_posix.h"

namespace k5861::sim {

namespace {

using Nanoseconds = std::chrono::nanoseconds;

// How long the worker waits on the master before it looks at the clock again.
constexpr int kPollSliceMs = 50;
constexpr auto kSpinBeforeDeadline = std::chrono::microseconds(200);

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct LineSimulator::Impl {
  explicit Impl(SimulatedLine engine) : line(std::move(engine)) {}
  SimulatedLine line;  // shares the simulator's instruments, faults and log
  mutable std::mutex mu;
  std::string devicePath;  // under mu

  // Owned by the worker while it runs; Start and Stop touch them only with no worker alive.
  int masterFd = -1;
  int slaveFd = -1;   // held open so the master never sees the program's close as a hang-up
  int wakeRead = -1;  // Stop writes a byte into the pipe to end the worker's poll
  int wakeWrite = -1;
  // Opens and closes of the device: a real port starts with empty buffers at every open,
  // but the pty keeps what the program left unread for as long as we hold the slave.
  int notifyFd = -1;
  std::thread worker;
  std::atomic<bool> running{false};

  // Interruptible waits: Stop wakes every wait of the worker at once.
  std::mutex stopMu;
  std::condition_variable stopCv;
  bool stopping = false;  // under stopMu

  // Waits until `deadline`; false when Stop came first. A sleeping thread wakes a little late
  // (a tenth of a millisecond and more on a busy machine), which at 19200 baud is a fifth of a
  // character: the last stretch is spent yielding instead, so replies keep a real line's time.
  bool WaitUntil(Clock::time_point deadline) {
    {
      std::unique_lock lock(stopMu);
      if (stopCv.wait_until(lock, deadline - kSpinBeforeDeadline, [this] { return stopping; }))
        return false;
    }
    while (Clock::now() < deadline) {
      if (stoppingFlag.load(std::memory_order_relaxed)) return false;
      std::this_thread::yield();
    }
    return true;
  }
  std::atomic<bool> stoppingFlag{false};  // mirrors `stopping` for the spinning stretch

  int PortBaud() const {
    termios tio{};
    if (::tcgetattr(masterFd, &tio) != 0) return 0;
    return BaudOfPosixSpeed(::cfgetospeed(&tio));
  }

  void Run();
  // Answers one request. False when the worker must end (stopped, or the port vanished).
  bool Serve(const ReceivedRequest& request);
  // Writes `bytes` one character time apart from `start`; logs them as one reply entry.
  // False when stopped meanwhile.
  // Sets `lastWrite` to the time the last byte went out.
  bool SendPaced(const std::vector<std::uint8_t>& bytes, Clock::time_point start, int baud,
                 std::chrono::microseconds packet, Clock::time_point* lastWrite);
  void Vanish();
};

void LineSimulator::Impl::Run() {
  RequestAssembler assembler;
  std::size_t dropped = 0;  // of the assembler's, told the line
  const auto noteDropped = [&] {
    line.NoteDroppedRequests(assembler.Dropped() - dropped);
    dropped = assembler.Dropped();
  };
  for (;;) {
    int timeoutMs = kPollSliceMs;
    const auto expires = assembler.Expire(Clock::now());
    noteDropped();
    if (expires) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*expires - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, kPollSliceMs));
    }

    pollfd fds[3] = {{masterFd, POLLIN, 0}, {wakeRead, POLLIN, 0}, {notifyFd, POLLIN, 0}};
    const int ready = ::poll(fds, notifyFd >= 0 ? 3 : 2, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (notifyFd >= 0 && fds[2].revents != 0) {
      // The program opened or closed the port: what it did not read is gone, as with a
      // real port. Looked at before the master, since the events came before any new request.
      alignas(inotify_event) char events[1024];
      while (::read(notifyFd, events, sizeof events) > 0) {
      }
      ::tcflush(slaveFd, TCIFLUSH);
    }
    if (fds[0].revents == 0) continue;

    std::uint8_t buf[256];
    const ssize_t n = ::read(masterFd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Nothing to read although poll said so (a passing hang-up): do not spin.
      if (!WaitUntil(Clock::now() + std::chrono::milliseconds(10))) break;
      continue;
    }
    auto now = Clock::now();
    const int baud = PortBaud();
    for (ssize_t i = 0; i < n; ++i) {
      auto request = assembler.Push(buf[i], now, baud);
      noteDropped();
      if (request) {
        if (!Serve(*request)) return;
        now = Clock::now();  // bytes behind this request are seen only now
      }
    }
  }
}

bool LineSimulator::Impl::Serve(const ReceivedRequest& request) {
  // The request is logged and answered once it is all on the line.
  if (!WaitUntil(request.firstByte + 8 * CharacterTime(TimedRate(request.baud)))) return false;
  const ReplyPlan plan = line.Answer(request);
  // A piece after a pause keeps its pause behind the previous piece's last byte as it really
  // went out, however late that was (later than its packet, when handed over in packets).
  Clock::duration late{};
  Clock::time_point lastWrite;
  const auto ct = CharacterTime(TimedRate(plan.baud));
  for (const auto& piece : plan.pieces) {
    if (!SendPaced(piece.bytes, piece.start + late, plan.baud, plan.packet, &lastWrite))
      return false;
    late = std::max<Clock::duration>(
        late, lastWrite - HandedOver(piece.start + static_cast<long long>(piece.bytes.size()) * ct,
                                     plan.packet));
  }
  if (plan.vanishAt) {
    if (!WaitUntil(*plan.vanishAt)) return false;
    Vanish();
    return false;
  }
  return true;
}

bool LineSimulator::Impl::SendPaced(const std::vector<std::uint8_t>& bytes, Clock::time_point start,
                                    int baud, std::chrono::microseconds packet,
                                    Clock::time_point* lastWrite) {
  if (bytes.empty()) return true;
  const Nanoseconds ct = CharacterTime(TimedRate(baud));
  TrafficEntry entry;
  entry.direction = TrafficEntry::Direction::Reply;
  entry.baud = baud;
  // A character reaches the program only once its stop bit is through: the first one a
  // character time after transmission begins. Later ones count from the moment the first really
  // went out, as a UART sends back to back once it has begun; being absolute, a late wake-up for
  // one character does not push the later ones back. Handed over in packets, the bytes keep
  // their times on the line and the packets theirs on the adapter's clock.
  Clock::time_point first = start + ct;
  const auto due = [&](std::size_t i) { return first + static_cast<long long>(i) * ct; };
  for (std::size_t i = 0; i < bytes.size();) {
    const Clock::time_point at = HandedOver(due(i), packet);
    std::size_t end = i + 1;
    while (end < bytes.size() && HandedOver(due(end), packet) <= at) ++end;
    if (!WaitUntil(at)) return false;
    // A program that does not read lets the pty fill up; a real line would lose those
    // characters too, so refused bytes are dropped rather than waited for.
    (void)!::write(masterFd, &bytes[i], end - i);
    const auto now = Clock::now();
    if (i == 0) {
      entry.firstByte = now;
      if (packet.count() == 0) first = now;
    }
    entry.lastByte = now;
    entry.bytes.insert(entry.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  *lastWrite = entry.lastByte;
  line.LogReply(std::move(entry));
  return true;
}

void LineSimulator::Impl::Vanish() {
  // As a USB adapter pulled out: with the master and our slave descriptor gone the kernel
  // hangs the slave up, and the program's descriptor fails from now on.
  CloseFd(masterFd);
  CloseFd(slaveFd);
  running = false;
  line.ReportVanished();
}

LineSimulator::LineSimulator() : impl_(std::make_unique<Impl>(*this)) {}

LineSimulator::~LineSimulator() { Stop(); }

bool LineSimulator::Start(std::string* error) {
  auto fail = [&](const char* what) {
    const int saved = errno;
    if (error) *error = std::string(what) + ": " + std::strerror(saved);
    CloseFd(impl_->masterFd);
    CloseFd(impl_->slaveFd);
    CloseFd(impl_->wakeRead);
    CloseFd(impl_->wakeWrite);
    CloseFd(impl_->notifyFd);
    return false;
  };
  if (impl_->running) {
    if (error) *error = "the simulator is already running";
    return false;
  }
  Stop();  // a worker that ended by itself (vanished port) is joined here

  Impl& d = *impl_;
  d.masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (d.masterFd < 0) return fail("posix_openpt");
  if (::grantpt(d.masterFd) != 0) return fail("grantpt");
  if (::unlockpt(d.masterFd) != 0) return fail("unlockpt");
  char name[128];
  if (::ptsname_r(d.masterFd, name, sizeof name) != 0) return fail("ptsname");

  d.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (d.slaveFd < 0) return fail("open slave");
  // Raw from the start: a program that forgets a flag must not get echo or line editing.
  termios tio{};
  if (::tcgetattr(d.slaveFd, &tio) != 0) return fail("tcgetattr");
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B2400);
  if (::tcsetattr(d.slaveFd, TCSANOW, &tio) != 0) return fail("tcsetattr");

  const int flags = ::fcntl(d.masterFd, F_GETFL);
  if (flags < 0 || ::fcntl(d.masterFd, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  d.wakeRead = pipeFds[0];
  d.wakeWrite = pipeFds[1];
  // Without the watch (inotify unavailable) the line still works; only leftovers of a
  // closed session may then reach the next one.
  d.notifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (d.notifyFd >= 0 && ::inotify_add_watch(d.notifyFd, name, IN_OPEN | IN_CLOSE) < 0)
    CloseFd(d.notifyFd);

  {
    std::lock_guard lock(d.stopMu);
    d.stopping = false;
    d.stoppingFlag = false;
  }
  {
    std::lock_guard lock(d.mu);
    d.devicePath = name;
  }
  d.running = true;
  d.worker = std::thread([&d] {
    RequestPreciseWakeups();
    d.Run();
    d.running = false;
  });
  return true;
}

void LineSimulator::Stop() {
  Impl& d = *impl_;
  if (d.worker.joinable()) {
    {
      std::lock_guard lock(d.stopMu);
      d.stopping = true;
      d.stoppingFlag = true;
    }
    d.stopCv.notify_all();
    const std::uint8_t wake = 1;
    (void)!::write(d.wakeWrite, &wake, 1);
    d.worker.join();
  }
  d.running = false;
  CloseFd(d.masterFd);
  CloseFd(d.slaveFd);
  CloseFd(d.wakeRead);
  CloseFd(d.wakeWrite);
  CloseFd(d.notifyFd);
}

bool LineSimulator::Running() const { return impl_->running; }

bool LineSimulator::LogsRequestsAsWritten() const { return false; }

std::string LineSimulator::DevicePath() const {
  std::lock_guard lock(impl_->mu);
  return impl_->devicePath;
}

}  // namespace k5861::sim
