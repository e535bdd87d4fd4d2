// Why a port could not be opened or stopped working: one small value, mapped once per platform
// from errno or GetLastError(), with the system's own text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "link/texts.h"

namespace k5861 {

// The one error an operator sees from the link; the first line of every open failure.
inline constexpr const char* kPortOpenError = K5861_TEXT("Core", "Ошибка подключения к СОМ-порту");

enum class SerialErrorKind {
  None,
  NotFound,    // no such device (unplugged, renamed, never there), or no port selected
  Permission,  // the user may not open it
  Busy,        // another program holds it
  NotAPort,    // it exists but is no serial line (a file, /dev/zero, a directory)
  Io,          // any other failure of a system call
  HangUp,      // the line went away while open (adapter pulled out, far end closed)
  TimedOut,    // the driver gave up on a write
};

struct SerialError {
  SerialErrorKind kind = SerialErrorKind::None;
  long code = 0;           // errno or GetLastError(); 0 where no system call reported it
  std::string text;        // the system's text for `code`, or our own words where there is none
  std::string ownerGroup;  // Permission: the group that owns the device, where it can be read
  std::string holder;      // Busy: the program that holds the device, "name (PID n)", where known

  explicit operator bool() const { return kind != SerialErrorKind::None; }
};

// One row of a platform's table from system codes to kinds.
struct SystemCodeKind {
  long code;
  SerialErrorKind kind;
};

// The error for `code` by `table` (Io for a code the table lacks), with `text`.
SerialError SerialErrorByTable(long code, std::string text, const SystemCodeKind* table,
                               std::size_t rows);

// The error for a system code of this platform (errno on POSIX, GetLastError() on Windows),
// with the system's text.
SerialError SerialErrorFromSystem(long code);

// A short English name of the kind for logs and test output ("not found", "hang-up", ...).
std::string_view SerialErrorName(SerialErrorKind kind);

// The words of the kind an operator reads, marked for translation: say them through SayText
// ("нет такого устройства", "no such device" in English).
std::string_view SerialErrorWords(SerialErrorKind kind);

// A lost port: the system's reason when one was reported, else the kind's name; said by the
// reason sayer instead when a program has set one.
std::string SerialErrorReason(const SerialError& error);

// Says the reason of an error in a program's own words (a window program in its language, the
// system's code beside them); an empty sayer keeps the system's text.
using SerialReasonSayer = std::function<std::string(const SerialError& error)>;
void SetSerialReasonSayer(SerialReasonSayer sayer);

// What the operator reads when `port` cannot be opened: the designed first line, then the path
// with the system's reason, then what to do about it (lines joined by '\n').
std::string PortOpenMessage(const std::string& port, const SerialError& error);

}  // namespace k5861
