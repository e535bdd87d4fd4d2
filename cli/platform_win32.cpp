// Signals, terminals and port names on Windows.
#include <io.h>

#include <csignal>

#include "cli/session.h"

namespace k5861::cli {

void PrepareSignals() {
  std::signal(SIGINT, NoteInterrupt);
  std::signal(SIGTERM, NoteInterrupt);
}

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

// COM ports are opened by their names as they are.
std::string ResolvePortName(const std::string& name) { return name; }

}  // namespace k5861::cli
