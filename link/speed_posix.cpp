/*
 * Converts between numeric line rates and termios speed constants by scanning one shared table, so
 * a row added there serves both directions.
 */
#include "link/speed_posix.h"

namespace k5861 {
namespace {

struct Speed {
  speed_t speed;
  int baud;
};

// The standard rates from 50 up; the line's nine are among them.
constexpr Speed kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

}  // namespace

std::optional<speed_t> PosixSpeedOf(int baud) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) return s.speed;
  // Only exact matches count: 9601 gets none, not the nearest rate.
  return std::nullopt;
}

int BaudOfPosixSpeed(speed_t speed) {
  for (const Speed& s : kSpeeds)
    if (s.speed == speed) return s.baud;
  // B0 has no row, so it gives 0 too.
  return 0;
}

}  // namespace k5861
