// Signals, terminals and stable port names on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "cli/session.h"

namespace k5861::cli {

void PrepareSignals() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A reader that has gone (`| head`) makes the next write fail with EPIPE; the writer then ends
  // quietly (OutputClosed) rather than being killed half-way through a line.
  signal(SIGPIPE, SIG_IGN);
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
