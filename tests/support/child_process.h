// A program a test runs in a process of its own (POSIX): what it writes to stdout and stderr
// goes to a file the test reads while it runs; SIGTERM ends it. The command line's servers
// (export, modbus) and the programs that watch them (Prometheus) are started this way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace k5861::test {

// In a child just forked: becomes argv[0] (looked up in PATH when it holds no '/') with the rest
// of `argv`; the child ends with 127 when that cannot be run.
[[noreturn]] inline void ExecOrExit(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

class ChildProcess {
 public:
  // Runs argv[0] (looked up in PATH when it holds no '/') with the rest of `argv`, its
  // environment this process's with `environment` ("NAME=value" each) added; its output goes to a
  // file of the temporary folder named after `name` and this process, removed again when the
  // object goes.
  ChildProcess(const std::vector<std::string>& argv, const std::string& name,
               const std::vector<std::string>& environment = {})
      : output_(std::filesystem::temp_directory_path() /
                ("k5861-" + name + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++started_) + ".out")) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
      ExecOrExit(argv);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    Stop();
    std::filesystem::remove(output_);
  }

  // Everything it has written so far.
  std::string Said() const {
    std::ifstream in(output_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits until what it said matches `pattern` (at most `limit`, looking every 10 ms); the
  // pattern's first group as a number (a port it listens on), 0 when it did not say so in time.
  int WaitForNumber(const std::string& pattern,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const std::regex expression(pattern);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::smatch where;
      const std::string said = Said();
      if (std::regex_search(said, where, expression)) return std::stoi(where[1]);
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // SIGTERM without waiting for it to end: several programs told at once end side by side,
  // each then waited for with Stop() (a second SIGTERM is one more request to end).
  void Terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }

  // SIGTERM, then its exit status: -1 when it ended by a signal (or was stopped already).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t Pid() const { return pid_; }

 private:
  static inline int started_ = 0;
  std::filesystem::path output_;
  pid_t pid_ = -1;
};

}  // namespace k5861::test
