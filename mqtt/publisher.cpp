/*
 * Keeps one connection to the broker and sends through it what has changed since the last pass.
 * RunConnection connects, turns the library's loop and retries with growing delays; RunPublisher
 * sleeps until something is dirty and the broker is there, then compares the source's state with
 * what was sent. The library's callbacks, Changed and Stop reach these two threads through flags
 * under mutex_, with wake_ as the signal. Stop ends the publisher's thread before the
 * connection's, because the final "offline" still needs the loop to carry it.
 */
#include "mqtt/publisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

namespace k5861::mqtt {
namespace {

using namespace std::chrono_literals;

// Used for messages, the will and the subscription. At QoS 1 the library calls OnPublish on the
// broker's acknowledgement, which Stop waits for.
constexpr int kQos = 1;
// How long Stop waits for the broker to take the service's "offline" and the DISCONNECT.
constexpr auto kGoodbyeWait = 2s;
// The connection's thread looks at its socket (and at Stop) this often when nothing comes.
constexpr int kLoopMilliseconds = 100;

// The library is set up once per process, however many publishers start and from whichever
// threads.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// The library's reason for `code`; for a system error, the system's own.
std::string ErrorText(int code) {
  if (code == MOSQ_ERR_ERRNO) return std::system_category().message(errno);
  return mosquitto_strerror(code);
}

// A segment holds no '/', so two different pairs of line and address cannot give the same key.
std::string Key(const std::string& line, std::uint8_t address) {
  return line + "/" + std::to_string(address);
}

}  // namespace

MqttPublisher::MqttPublisher(Options options) : options_(std::move(options)) {}

MqttPublisher::~MqttPublisher() { Stop(); }

bool MqttPublisher::Start(const CheckedMqttConfig& config, StateSource source, std::string* error) {
  const auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    if (client_) mosquitto_destroy(client_);
    client_ = nullptr;
    return false;
  };
  {
    std::lock_guard lock(mutex_);
    if (started_) return fail("the MQTT output is started already");
  }
  InitLibrary();
  // Config, topics and source are set before the threads exist and stay as they are while these
  // run, which is why both threads read them without the lock.
  config_ = config;
  topics_.emplace(config.config.topicPrefix, config.config.discoveryPrefix);
  source_ = std::move(source);
  // `true` asks for a clean session: the broker forgets our subscription at each disconnect, so
  // OnConnect makes it anew. `this` comes back as `self` in the callbacks.
  client_ = mosquitto_new(config.config.clientId.c_str(), true, this);
  if (client_ == nullptr) return fail(std::system_category().message(errno));
  mosquitto_threaded_set(client_, true);  // the publishing thread's packets go out through ours
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(client_, &MqttPublisher::OnConnect);
  mosquitto_disconnect_callback_set(client_, &MqttPublisher::OnDisconnect);
  mosquitto_publish_callback_set(client_, &MqttPublisher::OnPublish);
  mosquitto_message_callback_set(client_, &MqttPublisher::OnMessage);
  const std::string offline = "offline";
  // Must come before connecting, since the will travels in the CONNECT packet. It is retained on
  // the topic that later carries "online", so it replaces that word.
  int code = mosquitto_will_set(client_, topics_->Service().c_str(),
                                static_cast<int>(offline.size()), offline.data(), kQos, true);
  if (code != MOSQ_ERR_SUCCESS) return fail(ErrorText(code));
  const CheckedMqttConfig& c = config_;
  if (!c.config.username.empty()) {
    code = mosquitto_username_pw_set(client_, c.config.username.c_str(),
                                     c.password ? c.password->c_str() : nullptr);
    if (code != MOSQ_ERR_SUCCESS) return fail(ErrorText(code));
  }
  if (c.broker.tls) {
    // An empty path becomes null, which the library takes as not given. The pointer is into
    // config_, not into a temporary.
    const auto file = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
    if (c.config.caFile.empty()) {
      code = mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    } else {
      code = mosquitto_tls_set(client_, c.config.caFile.c_str(), nullptr, file(c.config.certFile),
                               file(c.config.keyFile), nullptr);
    }
    if (code != MOSQ_ERR_SUCCESS) return fail("TLS: " + ErrorText(code));
  }
  {
    // The end flags are cleared before the threads are made; one left from an earlier Stop would
    // end them at once.
    std::lock_guard lock(mutex_);
    started_ = true;
    endConnection_ = endPublisher_ = disconnecting_ = false;
  }
  connection_ = std::thread([this] { RunConnection(); });
  publisher_ = std::thread([this] { RunPublisher(); });
  return true;
}

// Sets a flag and returns without sending. Several calls before the publisher wakes become one
// pass, and a call made without a connection keeps its effect until there is one.
void MqttPublisher::Changed() {
  {
    std::lock_guard lock(mutex_);
    dirty_ = true;
  }
  wake_.notify_all();
}

// May be called without a Start or again later, as the destructor does: started_ lets one call
// through.
void MqttPublisher::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    started_ = false;
    endPublisher_ = true;
  }
  wake_.notify_all();
  // Joined before the goodbye, so that no "online" can follow the "offline" on the service's
  // topic.
  if (publisher_.joinable()) publisher_.join();

  bool connected;
  {
    std::lock_guard lock(mutex_);
    connected = connected_;
  }
  if (connected) {
    // The service says goodbye itself (the will is for an end without one), then leaves.
    int mid = -1;
    if (Send(topics_->Service(), "offline", true, &mid)) {
      std::unique_lock lock(mutex_);
      awaitedMid_ = mid;
      wake_.wait_for(lock, kGoodbyeWait, [this] { return awaitedAcked_ || !connected_; });
    }
    {
      // Set before the disconnect, so that RunConnection takes the end of its loop as wanted: it
      // neither reports a lost connection nor connects again.
      std::lock_guard lock(mutex_);
      disconnecting_ = true;
    }
    if (mosquitto_disconnect(client_) == MOSQ_ERR_SUCCESS) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kGoodbyeWait, [this] { return !connected_; });
    }
  }
  {
    // Ends the connection's thread also when there was no connection: from a Pause, or between two
    // turns of the loop.
    std::lock_guard lock(mutex_);
    endConnection_ = true;
  }
  wake_.notify_all();
  if (connection_.joinable()) connection_.join();
  // Both threads use client_, so it is freed after both have been joined.
  mosquitto_destroy(client_);
  client_ = nullptr;
  std::lock_guard lock(mutex_);
  connected_ = false;
  dirty_ = everything_ = discovery_ = false;
  awaitedMid_ = -1;
  awaitedAcked_ = false;
}

// The counters are read outside the lock, so the three values may stem from slightly different
// moments.
MqttCounts MqttPublisher::Counts() const {
  MqttCounts counts;
  counts.published = published_.load();
  counts.connects = connects_.load();
  std::lock_guard lock(mutex_);
  counts.connected = connected_;
  return counts;
}

// Called for a refusal as well, with a code other than 0. connack_ and refusal_ pass the answer to
// RunConnection, which can then tell no answer, a refusal and an accepted connection apart.
void MqttPublisher::OnConnect(mosquitto* client, void* self, int code) {
  auto* publisher = static_cast<MqttPublisher*>(self);
  {
    std::lock_guard lock(publisher->mutex_);
    publisher->connack_ = true;
    publisher->refusal_ = code;
    if (code == 0) {
      publisher->connected_ = true;
      // dirty_ goes with everything_, as the publisher waits for dirty_: the full send must not
      // depend on a call to Changed.
      publisher->everything_ = publisher->dirty_ = true;
    }
  }
  if (code != 0) return;  // the connection's thread tells it when the library closes it
  ++publisher->connects_;
  const std::string status = publisher->topics_->DiscoveryStatus();
  if (!status.empty()) mosquitto_subscribe(client, nullptr, status.c_str(), kQos);
  // Called without the lock held, so the event handler may itself call Changed or Counts, which
  // take it.
  publisher->Tell(lines::LineEventKind::MqttConnected);
  publisher->wake_.notify_all();
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int) {
  auto* publisher = static_cast<MqttPublisher*>(self);
  {
    std::lock_guard lock(publisher->mutex_);
    // The waits in Stop watch this flag, so a connection that breaks during the goodbye does not
    // hold Stop for the full time.
    publisher->connected_ = false;
  }
  publisher->wake_.notify_all();
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
  auto* publisher = static_cast<MqttPublisher*>(self);
  // Counts what the broker acknowledged, removals and the "offline" included, not what was handed
  // to the library.
  ++publisher->published_;
  bool awaited;
  {
    std::lock_guard lock(publisher->mutex_);
    awaited = mid == publisher->awaitedMid_;
    if (awaited) publisher->awaitedAcked_ = true;
  }
  if (awaited) publisher->wake_.notify_all();
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* publisher = static_cast<MqttPublisher*>(self);
  // The payload is bytes with a length and need not end in a NUL, so the length decides.
  const std::string payload = message->payloadlen > 0
                                  ? std::string(static_cast<const char*>(message->payload),
                                                static_cast<std::size_t>(message->payloadlen))
                                  : std::string();
  if (message->topic != publisher->topics_->DiscoveryStatus() || payload != "online") return;
  {
    std::lock_guard lock(publisher->mutex_);
    // Home Assistant has started again and gets the discovery configs once more. The instruments'
    // values are not forced out; they follow with the next cycle.
    publisher->discovery_ = publisher->dirty_ = true;
  }
  publisher->wake_.notify_all();
}

void MqttPublisher::Tell(lines::LineEventKind kind, const std::string& reason,
                         std::chrono::milliseconds retry) {
  if (!options_.events) return;
  lines::LineEvent event;
  event.kind = kind;
  event.path = config_.config.broker;
  event.reason = reason;
  // Whole seconds, rounded down but at least 1: 2500 ms gives 2, and 500 ms gives 1 rather than 0.
  event.count = static_cast<std::uint64_t>(
      std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(retry).count()));
  options_.events(event);
}

// True when the time has passed, false when Stop wants the thread to end. Other signals on wake_,
// such as Changed, do not shorten the wait, since the predicate is tested again.
bool MqttPublisher::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return endConnection_; });
}

// One turn of the outer loop is one connection attempt together with the life of the connection it
// brings. The inner loop runs while the library reports success; what follows sorts the end into
// wanted, lost or refused.
void MqttPublisher::RunConnection() {
  const BrokerAddress& broker = config_.broker;
  std::chrono::milliseconds delay = options_.firstRetry;
  std::string lastFailure;
  for (bool first = true;; first = false) {
    {
      std::lock_guard lock(mutex_);
      if (endConnection_) return;
      // The answer of the previous attempt must not count for this one.
      connack_ = false;
      refusal_ = 0;
    }
    // Host, port and keepalive are given once; the library keeps them for the reconnects.
    int code = first ? mosquitto_connect_async(client_, broker.host.c_str(), broker.port,
                                               config_.config.keepalive)
                     : mosquitto_reconnect_async(client_);
    while (code == MOSQ_ERR_SUCCESS) {
      {
        std::lock_guard lock(mutex_);
        if (endConnection_) return;
      }
      code = mosquitto_loop(client_, kLoopMilliseconds, 1);
    }
    bool accepted;
    int refusal;
    {
      std::lock_guard lock(mutex_);
      if (disconnecting_ || endConnection_) return;
      // Judged by the broker's answer and not by connected_, which OnDisconnect may have cleared
      // by now.
      accepted = connack_ && refusal_ == 0;
      refusal = refusal_;
      connected_ = false;
    }
    wake_.notify_all();
    const std::string reason = refusal != 0 ? mosquitto_connack_string(refusal) : ErrorText(code);
    if (accepted) {
      // A connection that was up: the first try again soon, then the back-off from its start.
      delay = options_.firstRetry;
      // Forgotten after a connection that was up, so the next failure is told even if its reason
      // is the old one.
      lastFailure.clear();
      Tell(lines::LineEventKind::MqttLost, reason, delay);
      if (!Pause(delay)) return;
      delay = std::min(delay * 2, options_.maxRetry);
      continue;
    }
    // The same failure again and again is said once, until something else happens.
    if (reason != lastFailure) Tell(lines::LineEventKind::MqttRefused, reason, delay);
    lastFailure = reason;
    if (!Pause(delay)) return;
    // Doubles up to the limit. With a first retry of 1 s and a limit of 60 s, the waits are 1, 2,
    // 4, 8, 16, 32 and then 60 s.
    delay = std::min(delay * 2, options_.maxRetry);
  }
}

void MqttPublisher::RunPublisher() {
  for (;;) {
    bool everything, discovery;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return endPublisher_ || (dirty_ && connected_); });
      if (endPublisher_) return;
      // The flags are taken and cleared before the pass begins. A change that comes during Publish
      // sets dirty_ again and brings another pass instead of being lost.
      dirty_ = false;
      everything = std::exchange(everything_, false);
      discovery = std::exchange(discovery_, false);
    }
    Publish(everything, discovery);
  }
}

// True means that the library took the message, not that the broker has it; that is told later by
// OnPublish.
bool MqttPublisher::Send(const std::string& topic, const std::string& payload, bool retain,
                         int* mid) {
  return mosquitto_publish(client_, mid, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), kQos, retain) == MOSQ_ERR_SUCCESS;
}

// Runs in the publisher's thread alone, so sent_ and sentLines_ need no lock. Nothing is marked as
// sent unless the library took it, so what failed is tried again in a later pass.
void MqttPublisher::Publish(bool everything, bool discovery) {
  const std::vector<lines::LineState> states = source_();
  const auto now = lines::SteadyClock::now();
  const Topics& topics = *topics_;
  const bool discovering = !topics.DiscoveryPrefix().empty();
  const auto send = [this](const std::string& topic, const std::string& payload, bool retain) {
    return Send(topic, payload, retain);
  };
  // After a new connection the broker may have lost its retained messages, so the marks are
  // cleared and the present state goes out whole. The topic lists in sent_ stay, for they tell
  // which old sensors to remove.
  if (everything) {
    send(topics.Service(), "online", true);
    for (auto& [key, sent] : sent_)
      sent.availabilitySent = sent.stateSent = sent.discoverySent = false;
    for (auto& [key, line] : sentLines_) {
      line.state.clear();
      line.discoveryTopic.clear();
    }
  }
  if (discovery) {
    for (auto& [key, sent] : sent_) sent.discoverySent = false;
    for (auto& [key, line] : sentLines_) line.discoveryTopic.clear();
  }

  const std::vector<std::string> segments = LineSegments(states);
  std::set<std::string> seen, seenLines;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const lines::LineState& line = states[i];
    const std::string& segment = segments[i];
    seenLines.insert(segment);
    SentLine& sentLine = sentLines_[segment];
    // discoveryTopic has two uses: empty means still to be sent, and filled it names what to empty
    // when the line goes.
    if (discovering && sentLine.discoveryTopic.empty()) {
      const Message message = LineDiscovery(topics, line, segment);
      if (send(message.topic, message.payload, true)) sentLine.discoveryTopic = message.topic;
    }
    const std::string lineState = LineStatePayload(line);
    sentLine.stateTopic = topics.LineState(segment);
    // Compares whole payloads, so a line whose port, baud and status stay the same costs no
    // message. After clear() the stored text is empty and differs from any payload.
    if (lineState != sentLine.state && send(sentLine.stateTopic, lineState, true))
      sentLine.state = lineState;

    for (const lines::InstrumentState& instrument : line.instruments) {
      const std::string key = Key(segment, instrument.address);
      seen.insert(key);
      Sent& sent = sent_[key];
      // What the discovery config and the state show about the instrument itself. A change in one
      // of these sends both again.
      const Sent::Identity identity{instrument.kind, instrument.version, instrument.model,
                                    instrument.name};
      const bool identityChanged = identity != sent.identity;
      // An instrument not identified now keeps the sensors it had; they are looked at again once
      // its kind is known.
      if (discovering && instrument.kind != 0 && (!sent.discoverySent || identityChanged)) {
        const std::vector<Message> messages = InstrumentDiscovery(topics, segment, instrument);
        std::vector<std::string> current;
        for (const Message& message : messages) current.push_back(message.topic);
        // Sensors of a kind the instrument no longer has are removed.
        for (const std::string& old : sent.discoveryTopics)
          if (std::find(current.begin(), current.end(), old) == current.end()) send(old, "", true);
        bool all = true;
        // send stands left of && so that the remaining configs still go out after one has failed;
        // a failure leaves discoverySent false.
        for (const Message& message : messages)
          all = send(message.topic, message.payload, true) && all;
        sent.discoveryTopics = current;
        sent.discoverySent = all;
      }
      sent.availabilityTopic = topics.Availability(segment, instrument.address);
      if (!sent.availabilitySent || instrument.up != sent.up)
        sent.availabilitySent =
            send(sent.availabilityTopic, instrument.up ? "online" : "offline", true);
      // A finished cycle is enough to send, even with equal readings, since "age" and "cycles"
      // move on. The state is not retained, unlike the availability.
      if (!sent.stateSent || instrument.cycles != sent.cycles || instrument.up != sent.up ||
          identityChanged)
        sent.stateSent =
            send(topics.State(segment, instrument.address), StatePayload(instrument, now), false);
      // Stored last, because the comparisons above need the values of the previous pass.
      sent.identity = identity;
      sent.up = instrument.up;
      sent.cycles = instrument.cycles;
    }
  }

  // What left the configuration: its retained topics emptied (removed from the broker).
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (seen.count(it->first) != 0) {
      ++it;
      continue;
    }
    // An empty retained message makes the broker delete what it kept for the topic. The state
    // topic is left out, as nothing was retained there. The entry goes once every removal was
    // taken; until then it stays and later passes repeat them.
    bool removed = true;
    for (const std::string& topic : it->second.discoveryTopics)
      removed = send(topic, "", true) && removed;
    removed = send(it->second.availabilityTopic, "", true) && removed;
    it = removed ? sent_.erase(it) : std::next(it);
  }
  for (auto it = sentLines_.begin(); it != sentLines_.end();) {
    if (seenLines.count(it->first) != 0) {
      ++it;
      continue;
    }
    // A line's state is retained, so its topic has to be emptied too, unlike an instrument's
    // state.
    bool removed = send(it->second.stateTopic, "", true);
    if (!it->second.discoveryTopic.empty())
      removed = send(it->second.discoveryTopic, "", true) && removed;
    it = removed ? sentLines_.erase(it) : std::next(it);
  }
}

}  // namespace k5861::mqtt
