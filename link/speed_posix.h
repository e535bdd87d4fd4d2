// The termios speed constants and the rates they stand for, in one table (POSIX only: the
// Win32 port takes the rate as a number).
#pragma once

#include <termios.h>

#include <optional>

namespace k5861 {

// The speed constant of `baud`, for any rate the table knows (50 ... 230400); none otherwise.
std::optional<speed_t> PosixSpeedOf(int baud);

// The rate `speed` stands for; 0 for a constant the table does not know.
int BaudOfPosixSpeed(speed_t speed);

}  // namespace k5861
