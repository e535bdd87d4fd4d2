// The monitor's decoded words in the window's language. The line itself is made by the core
// (traffic/monitor_line.h) in fixed words; the window says them as its other texts.
#pragma once

#include <QString>
#include <string>

namespace k5861 {

// `line` (a MonitorLine) with its meaning said in the language set: "addr 3, 0x49 ReadCurrent,
// phase a" reads "адрес 3, 0x49 ReadCurrent, фаза a" in Russian. Command names stay as they are.
QString SayMonitorLine(const std::string& line);

}  // namespace k5861
