// What the benchmarks that drive k5861-cli against the line simulator share (POSIX): the line
// started with the turnaround they all measure against, and the program run as a process of its
// own (fork and exec of K5861_CLI_PATH), ended with SIGTERM.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "link/baud.h"
#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"

namespace k5861::bench {

// How long a simulated instrument takes before it answers.
inline constexpr auto kTurnaround = std::chrono::microseconds(1000);

// Starts `line` with `instruments`, each listening at `baud` and answering after kTurnaround;
// a line that cannot start ends the benchmark with the reason.
inline void StartLine(sim::LineSimulator& line, std::vector<sim::Instrument> instruments,
                      int baud) {
  line.SetTurnaround(kTurnaround);
  std::string error;
  if (!sim::StartLine(line, std::move(instruments), BaudIndexOf(baud), &error)) {
    std::fprintf(stderr, "the simulated line did not start: %s\n", error.c_str());
    std::exit(1);
  }
}

// k5861-cli with `args`, running in a process of its own until Stop or the object's end.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>(K5861_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(K5861_CLI_PATH, argv.data());
      ::_exit(127);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;
  ~CliProcess() { Stop(); }

  pid_t Pid() const { return pid_; }

  // SIGTERM, and waits for it to end.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace k5861::bench
