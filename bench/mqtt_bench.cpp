// The MQTT output's latency through a real broker (Debian's mosquitto on the loopback): from the
// moment the line engine's state shows an instrument's cycle done (its last reply taken; the
// engine's `changed` call that first shows the new cycle count) to the arrival of the state that
// carries that count at a subscriber of the broker. A wattmeter and a voltmeter at 19200 baud,
// fast, the monitoring cycle (a state about every 0.1 s each). Median against a goal of 5 ms and
// the 99th percentile against 50 ms, as ratios (at most 1 meets the goal), first with the threads
// and the broker on any processor, then all on processor 0 (as `taskset -c 0` would run them).
// Usage: k5861_mqtt_bench [seconds per run] (default 20)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lines/line_engine.h"
#include "link/baud.h"
#include "mqtt/publisher.h"
#include "sim/line_simulator.h"
#include "sim/start_line.h"
#include "support/mosquitto_broker.h"

namespace {

using namespace k5861;
using Clock = std::chrono::steady_clock;

constexpr double kMedianGoalMs = 5;
constexpr double kP99GoalMs = 50;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void Run(const char* label, int seconds) {
  test::MosquittoBroker broker;
  if (!broker.Start()) {
    std::fprintf(stderr, "mosquitto did not start: %s\n", broker.Said().c_str());
    std::exit(1);
  }
  sim::LineSimulator line;
  line.SetTurnaround(std::chrono::milliseconds(1));
  std::string lineError;
  if (!sim::StartLine(line, {sim::Instrument::Make('P', 1), sim::Instrument::Make('U', 2)},
                      BaudIndexOf(19200), &lineError)) {
    std::fprintf(stderr, "the simulated line did not start: %s\n", lineError.c_str());
    std::exit(1);
  }
  lines::LineConfig config;
  config.name = "bench";
  config.port = line.DevicePath();
  config.baud = 19200;
  config.fast = true;
  config.cycle = CyclePlan::Monitoring(std::chrono::seconds(60), std::chrono::seconds(600));
  config.instruments = {{1}, {2}};

  // When each (address, cycle count) first showed in the engine's state.
  std::mutex mutex;
  std::map<std::pair<int, std::uint64_t>, Clock::time_point> done;
  std::map<int, std::uint64_t> lastCycles;
  mqtt::MqttPublisher publisher;
  lines::LineEngine* engineRef = nullptr;
  lines::EngineOptions options;
  options.changed = [&] {
    const auto now = Clock::now();
    publisher.Changed();
    if (engineRef == nullptr) return;
    const auto snapshot = engineRef->Snapshot();
    std::lock_guard lock(mutex);
    for (const auto& instrument : snapshot.at(0).instruments) {
      std::uint64_t& last = lastCycles[instrument.address];
      if (instrument.cycles != last) {
        last = instrument.cycles;
        done.emplace(std::pair{int{instrument.address}, instrument.cycles}, now);
      }
    }
  };
  lines::LineEngine engine({config}, options);
  engineRef = &engine;

  test::Subscriber subscriber(broker.Port(), "k5861/bench/+/state");
  subscriber.Subscribed();
  mqtt::MqttConfig mqttConfig;
  mqttConfig.broker = "mqtt://127.0.0.1:" + std::to_string(broker.Port());
  mqttConfig.discoveryPrefix = "";
  std::vector<std::string> reasons;
  const auto checked = mqtt::CheckMqttConfig(mqttConfig, &reasons);
  std::string error;
  if (!checked || !publisher.Start(
                      *checked, [&engine] { return engine.Snapshot(); }, &error)) {
    std::fprintf(stderr, "the publisher did not start: %s\n", error.c_str());
    std::exit(1);
  }
  while (!publisher.Counts().connected) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  engine.Start();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  engine.Stop();
  publisher.Stop();

  std::vector<double> latencies;
  {
    std::lock_guard lock(mutex);
    for (const auto& message : subscriber.Messages()) {
      const auto state = nlohmann::json::parse(message.payload, nullptr, false);
      if (!state.is_object() || !state.contains("cycles")) continue;
      const auto key =
          std::pair{state.at("address").get<int>(), state.at("cycles").get<std::uint64_t>()};
      const auto it = done.find(key);
      if (it == done.end() || key.second == 0) continue;
      latencies.push_back(
          std::chrono::duration<double, std::milli>(message.when - it->second).count());
    }
  }
  std::uint64_t cycles = 0;
  for (const auto& [address, count] : lastCycles) cycles += count;
  const double median = Percentile(latencies, 0.5);
  const double p99 = Percentile(latencies, 0.99);
  std::printf(
      "%-9s %5zu states of %llu cycles: median %.3f ms (ratio to %.0f ms: %.3f), 99th percentile "
      "%.3f ms (ratio "
      "to %.0f ms: %.3f), max %.3f ms\n",
      label, latencies.size(), static_cast<unsigned long long>(cycles), median, kMedianGoalMs,
      median / kMedianGoalMs, p99, kP99GoalMs, p99 / kP99GoalMs,
      latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: %s [seconds per run]\n", argv[0]);
    return 2;
  }
  if (!test::MosquittoBroker::Installed()) {
    std::fprintf(stderr, "mosquitto is not installed (Debian's package mosquitto)\n");
    return 1;
  }
  std::printf("reply to subscriber through mosquitto, %d s a run (at most 1 meets the goal)\n",
              seconds);
  Run("unpinned", seconds);
  // Processor 0 for this thread, and so for every thread and process started after it (the
  // broker, the line's, the publisher's, the subscriber's).
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
  Run("pinned", seconds);
  return 0;
}
