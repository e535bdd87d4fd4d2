// What the benchmarks that run k5861-cli as a process of its own ask the system (Linux): a free
// port of the loopback for it to listen on, and the CPU time and resident memory it has used.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace k5861::bench {

// A free port of the loopback: the system's pick for a socket that is closed again at once.
inline int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// User and system CPU seconds of process `pid` so far (/proc/PID/stat, fields 14 and 15).
inline double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The numbers after `keys` ("VmRSS:") in a /proc status file, added up, in one reading of it;
// a key it does not have counts 0.
inline double StatusNumber(const std::filesystem::path& status,
                           std::initializer_list<std::string_view> keys) {
  std::ifstream in(status);
  double sum = 0;
  for (std::string line; std::getline(in, line);)
    for (const std::string_view key : keys)
      if (line.rfind(key, 0) == 0) sum += std::atof(line.c_str() + key.size());
  return sum;
}

// The resident memory of process `pid` in MB (VmRSS of /proc/PID/status); 0 when unknown.
inline double ResidentMb(pid_t pid) {
  return StatusNumber("/proc/" + std::to_string(pid) + "/status", {"VmRSS:"}) / 1024.0;
}

// How many times the threads of process `pid` have been switched to so far, by their own wait or
// taken off the CPU (voluntary_ctxt_switches + nonvoluntary_ctxt_switches of each thread's
// /proc/PID/task/TID/status): the wake-ups, whose cost is the machine's and not the program's.
inline long long ContextSwitches(pid_t pid) {
  double switches = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    switches += StatusNumber(task.path() / "status",
                             {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
  return static_cast<long long>(switches);
}

}  // namespace k5861::bench
