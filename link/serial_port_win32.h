// The parts of the Windows port layer that tests look at directly.
#pragma once

#include <windows.h>

#include <string>

namespace k5861::detail {

// The name CreateFileA gets for a port name: COMn in any case, with or without the spooler's
// trailing colon, in the device namespace (\\.\COMn); any other name as it is.
std::string Win32DevicePath(const std::string& name);

// The line settings applied on every open at `baud`.
DCB Win32LineSettings(int baud);

}  // namespace k5861::detail
