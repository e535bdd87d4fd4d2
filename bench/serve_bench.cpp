// k5861-cli serve with two simulated lines (a wattmeter at 19200 baud and a voltmeter at 9600
// baud, both polled --fast, the instruments' turnaround 1 ms) and all three outputs: /metrics,
// Modbus TCP and MQTT through Debian's mosquitto on the loopback.
//   - its resident memory once every output has served, against 20 MB;
//   - the lines' poll rate (requests a second, from the simulators' logs) over a window with no
//     client, one with `clients` MQTT subscribers of every topic, `clients` Modbus clients each
//     reading a map once a second and a scrape of /metrics a second, and a second window with no
//     client (the machine's own drift): the ratio of the busy window to the quiet ones, and every
//     error of the clients.
//   k5861_serve_bench [seconds a window] [clients]
#include <arpa/inet.h>
#include <modbus.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/cli_process.h"
#include "bench/process_probe.h"
#include "modbus/register_map.h"
#include "sim/line_simulator.h"

namespace {

using namespace k5861;
using k5861::bench::CliProcess;
using k5861::bench::FreePort;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// True when something takes TCP connections on `port` of the loopback.
bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return taken;
}

// Debian's broker on `port` of the loopback, with a configuration of its own, until the end.
class Broker {
 public:
  Broker(const fs::path& dir, int port) {
    const fs::path config = dir / "mosquitto.conf";
    std::ofstream(config) << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
                          << "persistence false\nmax_queued_messages 100000\n";
    pid_ = ::fork();
    if (pid_ == 0) {
      // Its log is not the benchmark's.
      if (FILE* null = std::freopen("/dev/null", "w", stderr); null == nullptr) ::_exit(127);
      ::execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Listening (bounded: 10 s), so that the first clients find it.
    for (int i = 0; i < 100 && !Listening(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~Broker() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// A subscriber of every topic under k5861/, counting the messages it gets.
class Subscriber {
 public:
  Subscriber(int port, std::atomic<long>& messages) : messages_(messages) {
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message*) {
      ++static_cast<Subscriber*>(self)->messages_;
    });
    mosquitto_connect_callback_set(client_, [](mosquitto* client, void*, int code) {
      if (code == 0) mosquitto_subscribe(client, nullptr, "k5861/#", 1);
    });
    connected_ = mosquitto_connect(client_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                 mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
  }
  ~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }
  bool Connected() const { return connected_; }

 private:
  std::atomic<long>& messages_;
  mosquitto* client_ = nullptr;
  bool connected_ = false;
};

// The requests a second of both lines while `during` runs (it returns when the window ends).
double PollRate(const std::vector<const sim::LineSimulator*>& lines,
                const std::function<void()>& during) {
  std::size_t begin = 0;
  for (const auto* line : lines) begin += line->Requests().size();
  const auto start = Clock::now();
  during();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t end = 0;
  for (const auto* line : lines) end += line->Requests().size();
  return static_cast<double>(end - begin) / wall;
}

// A scrape of /metrics: true when it answered 200 (curl, as a plant's scraper would ask).
bool Scrape(int port) {
  const std::string command =
      "curl -sf -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/metrics";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 100;
  if (seconds <= 0 || clients <= 0 || clients > 500) {
    std::fprintf(stderr, "usage: %s [seconds a window] [clients 1..500]\n", argv[0]);
    return 2;
  }
  mosquitto_lib_init();
  const fs::path dir =
      fs::temp_directory_path() / ("k5861-serve-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int mqttPort = FreePort(), httpPort = FreePort(), modbusPort = FreePort();
  Broker broker(dir, mqttPort);

  sim::LineSimulator watts, volts;
  bench::StartLine(watts, {sim::Instrument::Make('P', 3)}, 19200);
  bench::StartLine(volts, {sim::Instrument::Make('U', 7)}, 9600);
  const fs::path config = dir / "plant.toml";
  std::ofstream(config) << "[prometheus]\nlisten = \"127.0.0.1:" << httpPort << "\"\n"
                        << "[modbus]\nlisten = \"127.0.0.1:" << modbusPort << "\"\n"
                        << "max_connections = " << clients + 8 << "\n"
                        << "[mqtt]\nbroker = \"mqtt://127.0.0.1:" << mqttPort << "\"\n"
                        << "[[line]]\nport = \"" << watts.DevicePath()
                        << "\"\nbaud = 19200\nfast = true\naddresses = [3]\n"
                        << "[[line]]\nport = \"" << volts.DevicePath()
                        << "\"\nbaud = 9600\nfast = true\naddresses = [7]\n";
  CliProcess serve({"serve", "--quiet", "--config", config.string()});

  // Every output served (bounded: 20 s): a scrape, a map, a message.
  std::atomic<long> probeMessages{0};
  bool ready = false, mapped = false, scraped = false;
  {
    Subscriber probe(mqttPort, probeMessages);
    for (int i = 0; i < 200 && !ready; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      modbus_t* context = modbus_new_tcp("127.0.0.1", modbusPort);
      modbus_set_slave(context, 3);
      modbus::Registers registers{};
      const bool map = modbus_connect(context) == 0 &&
                       modbus_read_input_registers(context, 0, modbus::kRegisterCount,
                                                   registers.data()) == modbus::kRegisterCount;
      modbus_close(context);
      modbus_free(context);
      scraped = Scrape(httpPort);
      ready = map && probeMessages > 0 && scraped;
      mapped = map;
    }
  }
  if (!ready) {
    std::fprintf(stderr,
                 "serve: not every output served within 20 s (Modbus map %s, %ld MQTT messages, "
                 "/metrics %s)\n",
                 mapped ? "read" : "not read", probeMessages.load(), scraped ? "read" : "not read");
    return 1;
  }
  const double rss = bench::ResidentMb(serve.Pid());
  std::printf(
      "serve with two lines and all three outputs: resident memory %.2f MB (ratio to 20 MB: "
      "%.3f)\n",
      rss, rss / 20.0);

  const std::vector<const sim::LineSimulator*> lines{&watts, &volts};
  auto idle = [seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
  const double quiet = PollRate(lines, idle);
  std::atomic<long> messages{0}, reads{0}, errors{0}, scrapes{0}, failedScrapes{0};
  int unsubscribed = 0;
  const double busy = PollRate(lines, [&] {
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (int c = 0; c < clients; ++c) {
      subscribers.push_back(std::make_unique<Subscriber>(mqttPort, messages));
      unsubscribed += !subscribers.back()->Connected();
    }
    std::vector<std::thread> threads;
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] {
        modbus_t* context = modbus_new_tcp("127.0.0.1", modbusPort);
        modbus_set_slave(context, c % 2 ? 3 : 7);
        modbus_set_response_timeout(context, 2, 0);
        const bool connected = modbus_connect(context) == 0;
        auto next = start + std::chrono::milliseconds(1000 * c / clients);
        modbus::Registers registers{};
        for (int s = 0; s < seconds; ++s) {
          std::this_thread::sleep_until(next);
          if (connected && modbus_read_input_registers(context, 0, 2, registers.data()) == 2)
            ++reads;
          else
            ++errors;
          next += std::chrono::seconds(1);
        }
        modbus_close(context);
        modbus_free(context);
      });
    threads.emplace_back([&] {
      auto next = start;
      for (int s = 0; s < seconds; ++s) {
        std::this_thread::sleep_until(next);
        ++(Scrape(httpPort) ? scrapes : failedScrapes);
        next += std::chrono::seconds(1);
      }
    });
    for (auto& thread : threads) thread.join();
  });
  const double after = PollRate(lines, idle);
  std::printf(
      "poll rate of both lines without clients: %.2f then %.2f requests/s; with %d MQTT "
      "subscribers, %d Modbus clients reading once a second and a scrape a second for %d s: "
      "%.2f requests/s; ratio to without: %.4f (goal at least 0.99); %ld MQTT messages "
      "delivered, %d subscribers not connected, %ld Modbus reads, %ld errors, %ld scrapes, %ld "
      "failed\n",
      quiet, after, clients, clients, seconds, busy, busy / ((quiet + after) / 2), messages.load(),
      unsubscribed, reads.load(), errors.load(), scrapes.load(), failedScrapes.load());
  serve.Stop();
  fs::remove_all(dir);
  mosquitto_lib_cleanup();
  return 0;
}
