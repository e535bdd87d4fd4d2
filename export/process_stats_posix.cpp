// The process metrics on Linux: CPU time from getrusage, memory from /proc/self/statm, the open
// descriptors from /proc/self/fd, the start from /proc/self/stat and the boot time in /proc/stat
// (once).
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/metrics.h"

namespace k5861::exporter {
namespace {

std::optional<double> StartTime() {
  std::ifstream stat("/proc/self/stat");
  std::string text;
  std::getline(stat, text);
  // The second field (the program's name in parentheses) may hold spaces: count after it.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields 3 .. 22; the start time (clock ticks after boot) is field 22.
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) {
      std::ifstream system("/proc/stat");
      for (std::string line; std::getline(system, line);)
        if (line.rfind("btime ", 0) == 0)
          return std::stod(line.substr(6)) +
                 std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  return std::nullopt;
}

}  // namespace

ProcessStats ReadProcessStats() {
  ProcessStats stats;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0)
    stats.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  if (statm >> pages >> resident) {
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    stats.virtualBytes = pages * page;
    stats.residentBytes = resident * page;
  }
  std::error_code ec;
  double open = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++open;
  if (!ec) stats.openFds = open - 1;  // the iterator's own descriptor
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    stats.maxFds = static_cast<double>(limit.rlim_cur);
  // The start does not move: read once, not on every scrape.
  static const std::optional<double> start = []() -> std::optional<double> {
    try {
      return StartTime();
    } catch (const std::exception&) {
      return std::nullopt;  // a /proc that says something else: no start time
    }
  }();
  stats.startTimeSeconds = start;
  return stats;
}

}  // namespace k5861::exporter
