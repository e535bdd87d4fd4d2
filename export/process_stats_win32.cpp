// The process metrics on Windows: CPU time and start from GetProcessTimes, memory from
// GetProcessMemoryInfo, open handles from GetProcessHandleCount.
// psapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include "export/metrics.h"

namespace k5861::exporter {
namespace {

double Seconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 1e7;  // 100 ns units
}

}  // namespace

ProcessStats ReadProcessStats() {
  ProcessStats stats;
  const HANDLE self = GetCurrentProcess();
  FILETIME creation, exit, kernel, user;
  if (GetProcessTimes(self, &creation, &exit, &kernel, &user)) {
    stats.cpuSeconds = Seconds(kernel) + Seconds(user);
    // FILETIME counts from 1601-01-01; the Unix epoch is 11644473600 s later.
    stats.startTimeSeconds = Seconds(creation) - 11644473600.0;
  }
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(self, &memory, sizeof memory)) {
    stats.residentBytes = static_cast<double>(memory.WorkingSetSize);
    stats.virtualBytes = static_cast<double>(memory.PagefileUsage);
  }
  DWORD handles = 0;
  if (GetProcessHandleCount(self, &handles)) stats.openFds = static_cast<double>(handles);
  return stats;
}

}  // namespace k5861::exporter
