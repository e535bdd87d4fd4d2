// k5861_stuck_line: a serial line that takes nothing: a pseudo-terminal whose far end never
// reads, so a program's writes fill its buffer and then time out. Prints the device to open and
// holds it until terminated. Used by scripts/test-windows.sh (through a COM port under Wine).
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("k5861_stuck_line");
    return 1;
  }
  const char* name = ptsname(master);
  // Held open (raw) so that the line stays up while the program opens and closes its side.
  const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    std::perror("k5861_stuck_line");
    return 1;
  }
  termios tio{};
  tcgetattr(slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  std::printf("%s\n", name);
  std::fflush(stdout);
  for (;;) pause();
}
