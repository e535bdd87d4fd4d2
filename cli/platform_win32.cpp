// Signals, terminals and port names on Windows.
#include <io.h>

#include <atomic>
#include <csignal>

#include "cli/session.h"

namespace k5861::cli {
namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted = true; }

}  // namespace

bool InterruptRequested() { return interrupted; }
void ClearInterrupt() { interrupted = false; }

void PrepareSignals() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

// COM ports are opened by their names as they are.
std::string ResolvePortName(const std::string& name) { return name; }

}  // namespace k5861::cli
