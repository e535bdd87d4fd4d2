// Signals, terminals and port names on Windows.
#include <io.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/session.h"

namespace k5861::cli {

void PrepareSignals() {
  std::signal(SIGINT, NoteInterrupt);
  std::signal(SIGTERM, NoteInterrupt);
}

// Windows has no hang-up signal to read the configuration again by.
void AcceptReloadSignal() {}

// The console's handler runs on a thread of its own and only sets the flag: looked at every 20 ms.
bool WaitForInterrupt(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!InterruptRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(20)));
  }
  return true;
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

// COM ports are opened by their names as they are.
std::string ResolvePortName(const std::string& name) { return name; }

}  // namespace k5861::cli
