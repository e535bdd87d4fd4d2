// The MQTT output: publishes the line engine's state to a broker through libmosquitto, QoS 1,
// the topics and payloads of mqtt/mqtt_messages.h.
//
// Two threads of its own: one runs the connection (connects, reconnects after 1 s, 2 s, 4 s ...
// up to a minute, answers the broker's pings), the other publishes. Changed() only marks the state
// as changed and wakes the publishing thread, which takes the state from its source and sends what
// differs from what it sent: an instrument's state when its cycle count, `up` or identity moved
// (not at every change of the line), its availability when `up` changed, its discovery configs
// once it is identified and again when its identity changes. Many Changed() calls before the
// thread gets to them make one pass.
//
// After every connect everything retained (the service's "online", every availability, every
// discovery config) and every state is published again, so a broker that restarted without
// its store has them again; Home Assistant's "online" on <discovery prefix>/status has the
// discovery configs sent again. An instrument (or a line) gone from the state (the file was
// read again without it) has its retained topics emptied, which removes them from the broker
// and from Home Assistant.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "lines/line_events.h"
#include "lines/line_state.h"
#include "mqtt/mqtt_config.h"
#include "mqtt/mqtt_messages.h"

struct mosquitto;
struct mosquitto_message;

namespace k5861::mqtt {

struct MqttCounts {
  std::uint64_t published = 0;  // messages the broker acknowledged
  std::uint64_t connects = 0;   // connections the broker accepted: the first and every reconnect
  bool connected = false;
};

class MqttPublisher {
 public:
  using StateSource = std::function<std::vector<lines::LineState>()>;

  struct Options {
    // Told of the connection (connected, lost, refused), from the publisher's threads.
    lines::LineEventSink events;
    // The wait after a lost connection; doubled after each failed attempt up to maxRetry.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds maxRetry{60000};
  };

  explicit MqttPublisher(Options options);
  MqttPublisher() : MqttPublisher(Options{}) {}
  ~MqttPublisher();  // stops
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Connects (in the background: a broker that is not there yet is tried again) and publishes
  // from `source`, which must be safe to call from another thread (LineEngine::Snapshot is).
  // False with the reason in `error` when the connection cannot even be set up (a TLS file the
  // library refuses); a second Start is refused.
  bool Start(const CheckedMqttConfig& config, StateSource source, std::string* error);

  // The state has changed: quick, never blocks on the network, safe from any thread (the line
  // engine's EngineOptions::changed).
  void Changed();

  // Publishes the service's "offline" (waiting for the broker's acknowledgement a short while),
  // disconnects cleanly and ends the threads. Idempotent.
  void Stop();

  MqttCounts Counts() const;

 private:
  // What was last published of an instrument.
  struct Sent {
    using Identity = std::tuple<std::uint8_t, std::uint8_t, std::string, std::string>;
    Identity identity;
    bool up = false;
    std::uint64_t cycles = 0;
    bool availabilitySent = false;
    bool stateSent = false;
    bool discoverySent = false;
    std::string availabilityTopic;
    std::vector<std::string> discoveryTopics;
  };
  struct SentLine {
    std::string state;  // the payload last published; empty: none yet
    std::string stateTopic;
    std::string discoveryTopic;  // empty: none sent
  };

  static void OnConnect(mosquitto*, void* self, int code);
  static void OnDisconnect(mosquitto*, void* self, int code);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  void RunConnection();
  void RunPublisher();
  // One pass: publishes what differs from what was sent.
  void Publish(bool everything, bool discovery);
  bool Send(const std::string& topic, const std::string& payload, bool retain, int* mid = nullptr);
  void Tell(lines::LineEventKind kind, const std::string& reason = {},
            std::chrono::milliseconds retry = {});
  // Waits up to `duration`, less when the connection's thread is told to end; false then.
  bool Pause(std::chrono::milliseconds duration);

  Options options_;
  CheckedMqttConfig config_;
  std::optional<Topics> topics_;
  StateSource source_;
  mosquitto* client_ = nullptr;
  std::thread connection_, publisher_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;
  bool endConnection_ = false;
  bool endPublisher_ = false;
  bool disconnecting_ = false;  // Stop's DISCONNECT is on its way: no reconnect
  bool dirty_ = false;
  bool everything_ = false;  // a pass sends everything again (after a connect)
  bool discovery_ = false;   // a pass sends the discovery configs again
  bool connected_ = false;
  bool connack_ = false;  // this attempt got the broker's answer
  int refusal_ = 0;       // the broker's refusal code of this attempt
  int awaitedMid_ = -1;   // Stop's "offline"
  bool awaitedAcked_ = false;
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> connects_{0};

  // The publishing thread's own.
  std::map<std::string, Sent> sent_;  // by "LINE/ADDRESS"
  std::map<std::string, SentLine> sentLines_;
};

}  // namespace k5861::mqtt
