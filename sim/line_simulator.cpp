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
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/baud.h"
#include "link/precise_timing.h"
#include "link/commands.h"

namespace k5861::sim {

namespace {

using Nanoseconds = std::chrono::nanoseconds;

// How long the worker waits on the master before it looks at the clock again.
constexpr int kPollSliceMs = 50;
constexpr auto kSpinBeforeDeadline = std::chrono::microseconds(200);
// An unfinished request is dropped this long after its eighth character was due.
constexpr auto kIncompleteGrace = std::chrono::milliseconds(100);
// A vanishing port lives this long past the end of the reply it cut short.
constexpr auto kVanishGrace = std::chrono::milliseconds(20);

int SpeedToBaud(speed_t speed) {
  struct Entry {
    speed_t speed;
    int baud;
  };
  static constexpr Entry kSpeeds[] = {
      {B50, 50},       {B75, 75},       {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
  };
  for (const auto& e : kSpeeds)
    if (e.speed == speed) return e.baud;
  return 0;
}

// One character on the line: start bit, 8 data bits, stop bit.
Nanoseconds CharTime(int baud) {
  // A rate the simulator cannot read (B0, a non-standard one) is timed as 9600 baud.
  const long long rate = baud > 0 ? baud : 9600;
  return Nanoseconds(10LL * 1'000'000'000LL / rate);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool Matches(const FaultRule& rule, int address, int command) {
  return (rule.address < 0 || rule.address == address) &&
         (rule.command < 0 || rule.command == command);
}

}  // namespace

struct LineSimulator::Impl {
  // Everything the tests may change while the worker runs is under `mu`.
  mutable std::mutex mu;
  mutable std::condition_variable trafficChanged;
  std::vector<Instrument> instruments;
  struct RuleState {
    FaultRule rule;
    int seen = 0;  // matching replies so far
  };
  std::vector<RuleState> faults;
  std::chrono::microseconds turnaround{1000};
  bool echo = false;
  std::vector<TrafficEntry> traffic;
  std::string devicePath;
  const Clock::time_point epoch = Clock::now();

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
    return SpeedToBaud(::cfgetospeed(&tio));
  }

  void Log(TrafficEntry entry) {
    std::string line;
    {
      std::lock_guard lock(mu);
      if (echo) {
        const double t = std::chrono::duration<double>(entry.firstByte - epoch).count();
        char head[64];
        std::snprintf(head, sizeof head, "[%10.4f] %5d %s ", t, entry.baud,
                      entry.direction == TrafficEntry::Direction::Request ? "->" : "<-");
        line = head + HexBytes(entry.bytes) + "\n";
      }
      traffic.push_back(std::move(entry));
    }
    trafficChanged.notify_all();
    if (!line.empty()) std::fputs(line.c_str(), stderr);
  }

  void Run();
  // Answers one 8-byte frame. False when the worker must end (stopped, or the port vanished).
  bool Serve(const RequestBytes& request, Clock::time_point firstByte, int baud);
  // Writes `bytes` one character time apart from `start`; logs them as one reply entry.
  // Sets `lastWrite` to the time the last byte went out. False when stopped meanwhile.
  bool SendPaced(const std::vector<std::uint8_t>& bytes, Clock::time_point start, Nanoseconds ct,
                 int baud, Clock::time_point* lastWrite);
  void Vanish();
};

void LineSimulator::Impl::Run() {
  std::vector<std::uint8_t> pending;
  Clock::time_point firstByte;
  int baud = 0;

  for (;;) {
    int timeoutMs = kPollSliceMs;
    if (!pending.empty()) {
      const auto deadline = firstByte + 8 * CharTime(baud) + kIncompleteGrace;
      const auto now = Clock::now();
      if (now >= deadline) {
        pending.clear();  // the rest of that request never came
      } else {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        timeoutMs = static_cast<int>(std::min<long long>(left, kPollSliceMs));
      }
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
    for (ssize_t i = 0; i < n; ++i) {
      if (pending.empty()) {
        if (buf[i] != kStartByte) continue;  // noise between frames
        firstByte = now;
        baud = PortBaud();
      }
      pending.push_back(buf[i]);
      if (pending.size() == kRequestSize) {
        RequestBytes request{};
        std::copy(pending.begin(), pending.end(), request.begin());
        pending.clear();
        if (!Serve(request, firstByte, baud)) return;
        now = Clock::now();  // bytes behind this request are seen only now
      }
    }
  }
}

bool LineSimulator::Impl::Serve(const RequestBytes& request, Clock::time_point firstByte,
                                int baud) {
  const Nanoseconds ct = CharTime(baud);
  const auto received = firstByte + 8 * ct;
  if (!WaitUntil(received)) return false;

  TrafficEntry logged;
  logged.direction = TrafficEntry::Direction::Request;
  logged.firstByte = firstByte;
  logged.lastByte = received;
  logged.bytes.assign(request.begin(), request.end());
  logged.baud = baud;
  Log(std::move(logged));

  if (request[kReqEnd] != kEndByte || request[kReqChecksum] != RequestChecksum(request))
    return true;  // a garbled request is ignored, as an instrument would

  const std::uint8_t address = request[kReqAddress];
  const std::uint8_t command = request[kReqCommand];
  std::optional<ReplyBytes> reply;
  std::optional<FaultRule> fault;
  std::chrono::microseconds turn;
  {
    std::lock_guard lock(mu);
    const int rateIndex = BaudIndexOf(baud);
    const double elapsed = std::chrono::duration<double>(Clock::now() - epoch).count();
    const bool broadcastCut = command == kCmdRecordCut && address == kRecordCutAddress;
    for (auto& inst : instruments) {
      if (inst.baudIndex >= 0 && inst.baudIndex != rateIndex) continue;  // hears only noise
      if (inst.address != address && !broadcastCut) continue;
      // Every addressed instrument applies the request; when several would answer, the
      // first one in the list is the one heard.
      auto answer = inst.Handle(request, elapsed);
      if (answer && !reply) reply = answer;
    }
    if (reply) {
      for (auto& state : faults) {
        if (!Matches(state.rule, address, command)) continue;
        ++state.seen;
        const bool active = state.seen > state.rule.skip &&
                            (state.rule.count < 0 ||
                             state.seen <= state.rule.skip + state.rule.count);
        if (active && !fault) fault = state.rule;
      }
    }
    turn = turnaround;
  }
  if (!reply) return true;

  std::vector<std::uint8_t> bytes(reply->begin(), reply->end());
  const auto start = received + turn;
  Clock::time_point lastWrite;
  const auto splitAt = [&](const FaultRule& rule) {
    return static_cast<std::size_t>(std::clamp(rule.splitAt, 0, static_cast<int>(bytes.size())));
  };

  if (!fault) return SendPaced(bytes, start, ct, baud, &lastWrite);
  switch (fault->fault) {
    case Fault::Silent:
      return true;
    case Fault::BadChecksum:
      ++bytes[kRepChecksum];
      return SendPaced(bytes, start, ct, baud, &lastWrite);
    case Fault::ShortReply:
      bytes.resize(splitAt(*fault));
      return SendPaced(bytes, start, ct, baud, &lastWrite);
    case Fault::TrailingGarbage:
      bytes.insert(bytes.end(), static_cast<std::size_t>(std::max(fault->extraBytes, 0)), 0xFF);
      return SendPaced(bytes, start, ct, baud, &lastWrite);
    case Fault::SplitReply: {
      const std::size_t at = splitAt(*fault);
      // By default the pause is well beyond the port's inter-byte time-out, so the program's
      // first read surely ends with the first part.
      const int pauseMs =
          fault->pauseMs > 0 ? fault->pauseMs
                             : 2 * PortTimeoutConstantMs(baud > 0 ? baud : 9600) + 20;
      const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + at);
      const std::vector<std::uint8_t> tail(bytes.begin() + at, bytes.end());
      if (!SendPaced(head, start, ct, baud, &lastWrite)) return false;
      const auto resume = (head.empty() ? start : lastWrite) + std::chrono::milliseconds(pauseMs);
      return SendPaced(tail, resume, ct, baud, &lastWrite);
    }
    case Fault::Vanish: {
      bytes.resize(splitAt(*fault));
      if (!SendPaced(bytes, start, ct, baud, &lastWrite)) return false;
      // The hang-up discards what the program has not read yet, so the line dies only when
      // the whole reply would have been through: a program reading along gets the first part.
      if (!WaitUntil(start + static_cast<long long>(kReplySize) * ct + kVanishGrace)) return false;
      Vanish();
      return false;
    }
  }
  return true;
}

bool LineSimulator::Impl::SendPaced(const std::vector<std::uint8_t>& bytes,
                                    Clock::time_point start, Nanoseconds ct, int baud,
                                    Clock::time_point* lastWrite) {
  if (bytes.empty()) return true;
  TrafficEntry entry;
  entry.direction = TrafficEntry::Direction::Reply;
  entry.baud = baud;
  Clock::time_point base = start;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Deadlines count from the moment the first character really went out, as a UART sends
    // back to back once it has begun; being absolute, a late wake-up for one character does
    // not push the later ones back.
    // A character reaches the program only once its stop bit is through: the first one a
    // character time after transmission begins.
    const Clock::time_point due =
        i == 0 ? Clock::time_point(start + ct) : Clock::time_point(base + static_cast<long long>(i) * ct);
    if (!WaitUntil(due)) return false;
    // A program that does not read lets the pty fill up; a real line would lose those
    // characters too, so a refused byte is dropped rather than waited for.
    (void)!::write(masterFd, &bytes[i], 1);
    const auto now = Clock::now();
    if (i == 0) {
      entry.firstByte = now;
      base = now;
    }
    entry.lastByte = now;
    entry.bytes.push_back(bytes[i]);
  }
  *lastWrite = entry.lastByte;
  Log(std::move(entry));
  return true;
}

void LineSimulator::Impl::Vanish() {
  // As a USB adapter pulled out: with the master and our slave descriptor gone the kernel
  // hangs the slave up, and the program's descriptor fails from now on.
  CloseFd(masterFd);
  CloseFd(slaveFd);
  running = false;
  bool print = false;
  {
    std::lock_guard lock(mu);
    print = echo;
  }
  if (print) std::fprintf(stderr, "k5861-sim: the port has vanished\n");
}

LineSimulator::LineSimulator() : impl_(std::make_unique<Impl>()) {}

LineSimulator::~LineSimulator() { Stop(); }

void LineSimulator::AddInstrument(const Instrument& instrument) {
  std::lock_guard lock(impl_->mu);
  impl_->instruments.push_back(instrument);
}

void LineSimulator::WithInstruments(const std::function<void(std::vector<Instrument>&)>& fn) {
  std::lock_guard lock(impl_->mu);
  fn(impl_->instruments);
}

std::vector<Instrument> LineSimulator::Instruments() const {
  std::lock_guard lock(impl_->mu);
  return impl_->instruments;
}

void LineSimulator::AddFault(const FaultRule& rule) {
  std::lock_guard lock(impl_->mu);
  impl_->faults.push_back({rule, 0});
}

void LineSimulator::ClearFaults() {
  std::lock_guard lock(impl_->mu);
  impl_->faults.clear();
}

void LineSimulator::SetTurnaround(std::chrono::microseconds turnaround) {
  std::lock_guard lock(impl_->mu);
  impl_->turnaround = std::max(turnaround, std::chrono::microseconds(0));
}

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

std::string LineSimulator::DevicePath() const {
  std::lock_guard lock(impl_->mu);
  return impl_->devicePath;
}

std::vector<TrafficEntry> LineSimulator::Traffic() const {
  std::lock_guard lock(impl_->mu);
  return impl_->traffic;
}

std::vector<TrafficEntry> LineSimulator::Requests() const {
  std::lock_guard lock(impl_->mu);
  std::vector<TrafficEntry> out;
  for (const auto& e : impl_->traffic)
    if (e.direction == TrafficEntry::Direction::Request) out.push_back(e);
  return out;
}

void LineSimulator::ClearTraffic() {
  std::lock_guard lock(impl_->mu);
  impl_->traffic.clear();
}

bool LineSimulator::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  return impl_->trafficChanged.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(
               impl_->traffic.begin(), impl_->traffic.end(), [](const TrafficEntry& e) {
                 return e.direction == TrafficEntry::Direction::Request;
               })) >= count;
  });
}

void LineSimulator::SetEcho(bool echo) {
  std::lock_guard lock(impl_->mu);
  impl_->echo = echo;
}

}  // namespace k5861::sim
