// Serial port discovery on Windows: the print spooler's port list.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <vector>

#include "link/serial_port.h"

namespace k5861 {

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> names;
  DWORD needed = 0;
  DWORD returned = 0;
  // The first call, without a buffer, only learns the size. Any outcome other than "buffer too
  // small" (including success) leaves the list empty.
  if (EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned)) return names;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return names;
  std::vector<BYTE> buffer(needed);
  returned = 0;
  if (!EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &returned)) returned = 0;
  const auto* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    const char* name = ports[i].pName;
    // Upper-case "COM" only, compared case-sensitively; spooler order is kept.
    if (name && std::strncmp(name, "COM", 3) == 0) names.emplace_back(name);
  }
  return names;
}

// The spooler's list carries names only; the ports are known by them for good.
PortDetails DescribePort(const std::string&) { return {}; }

}  // namespace k5861
