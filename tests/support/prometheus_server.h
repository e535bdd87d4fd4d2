// Debian's Prometheus on the loopback for the exporter's tests (POSIX). It scrapes every 200 ms a
// few targets on free loopback ports, one for each test that exports to it, under the job the
// rules expect, and loads the rules the package ships.
//
// Prometheus sets up the targets of its configuration about five seconds after it starts (its
// service discovery hands them over on a five-second tick, which it has no option to shorten).
// So CTest starts one for the whole run (k5861_prometheus_server start, a fixture) before the
// tests that need it and ends it after them; a test run on its own starts its own the same way.
//
// The server runs in a session of its own under `timeout`, so that it ends by itself within
// kLifeSeconds even when nobody comes to stop it (a run broken off).
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/free_port.h"

namespace k5861::test {

struct PrometheusServer {
  static constexpr int kTargets = 3;
  static constexpr int kLifeSeconds = 600;

  std::filesystem::path dir;  // its configuration, data, log and the file that says where it is
  int port = 0;               // of its HTTP API, on 127.0.0.1
  pid_t pid = -1;             // of `timeout`, which ends it
  std::vector<int> targets;   // the loopback ports it scrapes, kTargets of them

  static std::filesystem::path ServerFile(const std::filesystem::path& dir) {
    return dir / "server.txt";
  }
};

// True once its HTTP API says it is ready, looking every 10 ms for at most `limit`.
inline bool PrometheusReady(int port, std::chrono::milliseconds limit) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(std::chrono::seconds(1));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto response = client.Get("/-/ready"); response && response->status == 200)
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends it and removes its folder. Its data is of no use after the run, so it is killed (with
// `timeout`, the whole process group) rather than asked to shut down, which takes it seconds.
inline void StopPrometheus(const PrometheusServer& server) {
  if (server.pid > 0 && ::kill(-server.pid, SIGKILL) == 0) {
    // Reaped here when it is this process's child; otherwise watched until it is gone.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(server.pid, nullptr, WNOHANG) == server.pid || ::kill(server.pid, 0) != 0)
        break;
      std::ifstream stat("/proc/" + std::to_string(server.pid) + "/stat");
      std::string pid, name, state;
      if (stat >> pid >> name >> state && state == "Z") break;  // ended, not reaped yet
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(server.dir, ignored);
}

// Starts one in `dir` (made anew) with `rules` loaded, waits until its API is ready and notes
// where it is in the server file; false with the reason in `error` if it does not come up.
inline bool StartPrometheus(const std::filesystem::path& dir, const std::filesystem::path& rules,
                            PrometheusServer& server, std::string& error) {
  namespace fs = std::filesystem;
  server = PrometheusServer{};
  server.dir = dir;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir / "data");
  server.port = FreeLoopbackPort();
  while (server.targets.size() < PrometheusServer::kTargets) {
    const int port = FreeLoopbackPort();
    if (port == 0) break;
    if (port != server.port &&
        std::find(server.targets.begin(), server.targets.end(), port) == server.targets.end())
      server.targets.push_back(port);
  }
  if (server.port == 0 || server.targets.size() < PrometheusServer::kTargets) {
    error = "no free loopback port";
    return false;
  }
  {
    std::ofstream config(dir / "prometheus.yml");
    config << "global:\n  scrape_interval: 200ms\n  scrape_timeout: 200ms\n"
           << "  evaluation_interval: 200ms\n"
           << "rule_files:\n  - " << rules.string() << "\n"
           << "scrape_configs:\n  - job_name: k5861\n    static_configs:\n      - targets: [";
    for (std::size_t i = 0; i < server.targets.size(); ++i)
      config << (i ? ", " : "") << "\"127.0.0.1:" << server.targets[i] << "\"";
    config << "]\n";
  }
  const std::vector<std::string> argv = {
      "timeout",
      std::to_string(PrometheusServer::kLifeSeconds),
      "prometheus",
      "--config.file=" + (dir / "prometheus.yml").string(),
      "--storage.tsdb.path=" + (dir / "data").string(),
      "--web.listen-address=127.0.0.1:" + std::to_string(server.port),
      "--log.level=warn"};
  const std::string log = (dir / "prometheus.log").string();
  server.pid = ::fork();
  if (server.pid == 0) {
    // Nothing of the starter's is held open: CTest waits for a test's output to close.
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ExecOrExit(argv);
  }
  if (server.pid < 0 || !PrometheusReady(server.port, std::chrono::seconds(20))) {
    std::ifstream in(log);
    error = "prometheus did not come up: " +
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    StopPrometheus(server);
    return false;
  }
  std::ofstream file(PrometheusServer::ServerFile(dir));
  file << server.port << ' ' << server.pid;
  for (int target : server.targets) file << ' ' << target;
  file << '\n';
  return true;
}

// What the server file in `dir` says (the folder itself when there is none); false when it is
// missing or incomplete.
inline bool ReadServerFile(const std::filesystem::path& dir, PrometheusServer& server) {
  std::ifstream file(PrometheusServer::ServerFile(dir));
  server = PrometheusServer{};
  server.dir = dir;
  if (!(file >> server.port >> server.pid)) return false;
  for (int target = 0; file >> target;) server.targets.push_back(target);
  return server.targets.size() == PrometheusServer::kTargets;
}

// The one a server file in `dir` names, if it is there and its API answers.
inline bool FindPrometheus(const std::filesystem::path& dir, PrometheusServer& server) {
  PrometheusServer found;
  if (!ReadServerFile(dir, found) || !PrometheusReady(found.port, std::chrono::milliseconds(0)))
    return false;
  server = found;
  return true;
}

}  // namespace k5861::test
