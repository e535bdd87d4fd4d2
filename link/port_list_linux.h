// Serial port discovery on Linux, with the sysfs directory as a parameter so that it can be
// pointed at a prepared tree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace k5861::detail {

// The serial ports described under `ttyClassDir` (normally /sys/class/tty), as device paths
// under `devDir` (normally /dev), grouped by family (ttyS, ttyUSB, ttyACM, ttyAMA, ttyXRUSB,
// rfcomm) and numbered in natural order within a family.
std::vector<std::string> ListSerialPortsUnder(const std::filesystem::path& ttyClassDir,
                                              const std::filesystem::path& devDir = "/dev");

// DescribePort with the sysfs tty directory and the by-id directory as parameters.
PortDetails DescribePortUnder(const std::string& path, const std::filesystem::path& ttyClassDir,
                              const std::filesystem::path& byIdDir);

}  // namespace k5861::detail
