// Signals, terminals and stable port names on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "cli/session.h"

namespace k5861::cli {

namespace {

// A byte written here by the signal handler wakes WaitForInterrupt (a write is signal-safe; a
// condition variable is not).
int wakeRead = -1;
int wakeWrite = -1;

void OnSignal(int signal) {
  const int saved = errno;
  if (signal == SIGHUP)
    NoteReloadRequest(signal);
  else
    NoteInterrupt(signal);
  if (wakeWrite >= 0) {
    const char byte = 1;
    (void)!::write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

}  // namespace

void PrepareSignals() {
  int fds[2];
  if (wakeRead < 0 && ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A reader that has gone (`| head`) makes the next write fail with EPIPE; the writer then ends
  // quietly (OutputClosed) rather than being killed half-way through a line.
  signal(SIGPIPE, SIG_IGN);
}

void AcceptReloadSignal() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
}

bool WaitForInterrupt(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!InterruptRequested()) {
    if (ReloadRequested()) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (wakeRead < 0) {  // no pipe (PrepareSignals not called, or it failed): look now and then
      ::usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 200) * 1000));
      continue;
    }
    pollfd wake{wakeRead, POLLIN, 0};
    if (::poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), 60'000))) > 0) {
      char bytes[16];
      while (::read(wakeRead, bytes, sizeof bytes) > 0) {
      }
    }
  }
  return true;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::string ResolvePortName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const std::filesystem::path stable = std::filesystem::path("/dev/serial/by-id") / name;
  std::error_code ec;
  if (std::filesystem::exists(stable, ec)) return stable.string();
  const std::filesystem::path device = std::filesystem::path("/dev") / name;
  if (std::filesystem::exists(device, ec)) return device.string();
  return name;
}

}  // namespace k5861::cli
