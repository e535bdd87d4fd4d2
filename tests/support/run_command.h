// Runs a program of the system for a test (curl, openssl, mbpoll ...): its output and its exit
// status, bounded by `timeout`. POSIX only.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace k5861::test {

struct Output {
  int exit = -1;
  std::string text;
};

// Runs a shell command bounded by `timeout`, with its stdout and stderr.
inline Output RunCommand(const std::string& command) {
  Output output;
  FILE* pipe = ::popen(("timeout 30 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.text.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  output.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

}  // namespace k5861::test
