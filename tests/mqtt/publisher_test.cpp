// The MQTT publisher against Debian's mosquitto broker on the loopback, started by each test
// with a configuration of its own, and the line engine on the line simulator at 19200 baud: what
// a subscriber gets (states equal to the simulator's, a failed reading null, availability
// following the line, Home Assistant's discovery), a broker restarted without its store, an
// instrument removed by a reload, TLS with a CA and a client certificate made here with openssl,
// a password refused and accepted.
#include "mqtt/publisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "../lines/engine_lines.h"
#include "link/commands.h"
#include "sim/line_simulator.h"
#include "support/mosquitto_broker.h"
#include "support/port_link.h"
#include "support/sim_line.h"

namespace k5861::mqtt {
namespace {

using namespace std::chrono_literals;
using lines::Known;
using nlohmann::json;
using test::ReceivedMessage;

// The events the publisher tells, kept.
class Events {
 public:
  // The returned function holds a pointer to this object, so an Events must outlive the publisher
  // it is given to. The tests declare it first, or keep it in the fixture.
  lines::LineEventSink Sink() {
    return [this](const lines::LineEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
  }
  int Count(lines::LineEventKind kind) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                          [kind](const auto& e) { return e.kind == kind; }));
  }
  // Returns a copy made under the lock, so a test can go through the events while more are being
  // added.
  std::vector<lines::LineEvent> All() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // Mutable, so that the const readers can lock it too.
  mutable std::mutex mutex_;
  std::vector<lines::LineEvent> events_;
};

// Builds the configuration through CheckMqttConfig, as Start takes only a checked one. EXPECT is
// used because ASSERT can't leave a function that returns a value; after a failed check the caller
// goes on with a default configuration and the reasons are already in the test's output.
CheckedMqttConfig Config(int port, const std::string& scheme = "mqtt") {
  MqttConfig config;
  config.broker = scheme + "://127.0.0.1:" + std::to_string(port);
  config.clientId = "k5861-test";
  std::vector<std::string> reasons;
  auto checked = CheckMqttConfig(config, &reasons);
  EXPECT_TRUE(checked) << ::testing::PrintToString(reasons);
  return checked.value_or(CheckedMqttConfig{});
}

// The options hold a sink that points into `events`, which must therefore outlive the publisher.
// The short retry waits keep a reconnection well within the limits that the tests wait for.
MqttPublisher::Options Quick(Events& events) {
  MqttPublisher::Options options;
  options.events = events.Sink();
  options.firstRetry = 100ms;  // a test's broker comes back at once
  options.maxRetry = 400ms;
  return options;
}

// Asks `condition` every 5 ms until it holds, at most `limit`; whether it came to hold.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is asked before the deadline is looked at, so it is tried at least once, and
  // once more after the last sleep even when that sleep ran past the limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// True when the messages so far hold `payload` on `topic` (the last one there).
bool LastIs(const std::vector<ReceivedMessage>& messages, const std::string& topic,
            const std::string& payload) {
  // Goes from the newest message back, and the first one on the topic decides: after "online" then
  // "offline", asking for "online" gives false. A topic without messages also gives false, even
  // for an empty payload, so "emptied" and "not seen" stay apart.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it)
    if (it->topic == topic) return it->payload == payload;
  return false;
}

// The last state of `topic` as JSON; null when none came.
json LastJson(const test::Subscriber& subscriber, const std::string& topic) {
  const auto payload = subscriber.Last(topic);
  // An empty payload counts as no state, because json::parse throws on empty text. Callers check
  // is_object() before they read a key.
  return payload && !payload->empty() ? json::parse(*payload) : json();
}

std::vector<std::string> Topics(const std::vector<ReceivedMessage>& messages,
                                const std::string& start) {
  // The set makes the result sorted and free of repeats, so its size counts topics, not messages.
  // An empty `start` takes every topic.
  std::set<std::string> topics;
  for (const ReceivedMessage& m : messages)
    if (m.topic.starts_with(start)) topics.insert(m.topic);
  return {topics.begin(), topics.end()};
}

// Gives each test a freshly started broker and an event store. Both are members, so they outlive
// the publishers that the test bodies declare as locals. A skip or a failed start in SetUp keeps
// the test body from running.
class Publisher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::MosquittoBroker::Installed())
      GTEST_SKIP() << "mosquitto is not installed (Debian's package mosquitto)";
    ASSERT_TRUE(broker_.Start()) << broker_.Said();
  }
  // Starts `publisher` on the broker from `engine`'s state, then the engine's lines.
  ::testing::AssertionResult Run(MqttPublisher& publisher, lines::LineEngine& engine) {
    // The publisher is started before the engine, so that it is already running when the first
    // cycle reports a change. A failed Start comes back as the assertion's message, which the
    // caller's ASSERT_TRUE prints.
    std::string error;
    if (!publisher.Start(
            Config(broker_.Port()), [&engine] { return engine.Snapshot(); }, &error))
      return ::testing::AssertionFailure() << error;
    engine.Start();
    return ::testing::AssertionSuccess();
  }

  test::MosquittoBroker broker_;
  Events events_;
};

TEST_F(Publisher, StatesDiscoveryAndAvailabilityOfTheSimulatorsInstruments) {
  sim::LineSimulator line;
  ASSERT_TRUE(
      test::StartSimLine(line, {Known('P', 1, 1.5), Known('U', 2, 230.5)}, lines::kFastIndex));
  lines::LineConfig config = lines::Line(line.DevicePath(), {1, 2, 9});  // nobody at 9
  config.name = "hall/1";                                                // made topic-safe
  config.cycle = CyclePlan::Monitoring(60s, 600s);  // the measurements every cycle
  MqttPublisher publisher(Quick(events_));
  lines::EngineOptions options = lines::TimedLine(line);
  // The callback carries no data, it only says that something changed. The publisher gets the
  // state itself from the snapshot function that Run hands to Start.
  options.changed = [&publisher] { publisher.Changed(); };
  lines::LineEngine engine({config}, options);

  test::Subscriber subscriber(broker_.Port());
  // The subscription must be confirmed before the publisher starts: the instruments' states are
  // not retained, so those sent earlier would be missed.
  ASSERT_TRUE(subscriber.Subscribed());
  ASSERT_TRUE(Run(publisher, engine));
  const auto cyclesAtLeast = [&subscriber](const std::string& topic, int cycles) {
    // LastJson is null until the first state arrives, hence the is_object() check before `cycles`
    // is read.
    const json state = LastJson(subscriber, topic);
    return state.is_object() && state.at("cycles").get<int>() >= cycles;
  };
  ASSERT_TRUE(subscriber.WaitFor([&](const auto&) {
    return cyclesAtLeast("k5861/hall_1/1/state", 2) && cyclesAtLeast("k5861/hall_1/2/state", 2);
  })) << ::testing::PrintToString(Topics(subscriber.Messages(), ""));
  // The snapshot may be ahead of the last state received. That does no harm, because only the
  // kind, the model and the settings are taken from it below; the measurements are compared with
  // the simulator's values.
  const auto snapshot = engine.Snapshot();
  engine.Stop();

  const auto messages = subscriber.Messages();
  EXPECT_TRUE(LastIs(messages, "k5861/status", "online"));
  EXPECT_TRUE(LastIs(messages, "k5861/hall_1/1/availability", "online"));
  EXPECT_TRUE(LastIs(messages, "k5861/hall_1/2/availability", "online"));
  // The address where nobody answers still gets an availability topic, and it says offline.
  EXPECT_TRUE(LastIs(messages, "k5861/hall_1/9/availability", "offline"));

  // The states: every measurement the simulator's value, the settings the engine's.
  for (const auto& [address, base] : {std::pair{1, 1.5}, std::pair{2, 230.5}}) {
    SCOPED_TRACE(address);
    const json state = LastJson(subscriber, "k5861/hall_1/" + std::to_string(address) + "/state");
    // The snapshot keeps the order of the configured addresses {1, 2, 9}, so address 1 is at index
    // 0 and address 2 at index 1.
    const lines::InstrumentState& instrument = snapshot[0].instruments[address == 1 ? 0 : 1];
    EXPECT_EQ(state.at("kind"), std::string(1, static_cast<char>(instrument.kind)));
    EXPECT_EQ(state.at("model"), instrument.model);
    EXPECT_EQ(state.at("firmware"), 3);
    EXPECT_EQ(state.at("up"), true);
    EXPECT_EQ(state.at("status"), 0x0102);
    EXPECT_EQ(state.at("text"), "Щит " + std::to_string(address));
    EXPECT_LT(state.at("age").get<double>(), 5.0);
    for (const Reading& reading : instrument.readings) {
      // Two reading names hold a Cyrillic letter, and the JSON uses ASCII keys for them. The
      // mapping is written out here so that the test does not lean on the code it checks.
      const std::string name = reading.name == "Kн"   ? "Kn"
                               : reading.name == "Kт" ? "Kt"
                                                      : reading.name;
      ASSERT_TRUE(state.contains(name)) << name;
      // Fields numbered below kMeasurementFieldCount are measurements, and the simulator answers
      // each of them with the base value, 1.5 for the wattmeter and 230.5 for the voltmeter. From
      // that number on they are settings, compared with what the engine read.
      if (static_cast<int>(reading.field) < kMeasurementFieldCount)
        EXPECT_EQ(state.at(name), base) << name;
      else
        EXPECT_EQ(state.at(name), *reading.value) << name;
    }
  }
  // Nothing is sent twice unchanged: each state of an instrument has a cycle count, an `up`
  // or an identity of its own.
  std::map<std::string, std::set<std::string>> seen;
  for (const ReceivedMessage& m : messages) {
    // The line's own state ends in "/state" as well but has no cycle count, so it is passed over.
    if (!m.topic.ends_with("/state") || m.topic == "k5861/hall_1/state") continue;
    const json state = json::parse(m.payload);
    const std::string key =
        state.at("cycles").dump() + state.at("up").dump() + state.at("kind").dump();
    // The key joins the three values as JSON text, for example 2true"U". insert() reports false
    // when the same key was already seen on that topic, which means a state was sent twice.
    EXPECT_TRUE(seen[m.topic].insert(key).second) << m.topic << " " << m.payload;
  }

  // Discovery: a sensor per reading of each identified instrument, the line as a device.
  const auto configs = Topics(messages, "homeassistant/sensor/");
  // The total leaves no room for a config of address 9: only the two identified instruments have
  // sensors.
  EXPECT_EQ(configs.size(), KindReadings('P').size() + KindReadings('U').size())
      << ::testing::PrintToString(configs);
  const json voltage = LastJson(subscriber, "homeassistant/sensor/k5861_hall_1_2/U/config");
  ASSERT_TRUE(voltage.is_object());
  for (const char* key : {"name", "unique_id", "state_topic", "value_template", "availability",
                          "device", "device_class", "unit_of_measurement", "state_class"})
    EXPECT_TRUE(voltage.contains(key)) << key;
  EXPECT_EQ(voltage.at("device_class"), "voltage");
  EXPECT_EQ(voltage.at("unit_of_measurement"), "V");
  EXPECT_EQ(voltage.at("state_topic"), "k5861/hall_1/2/state");
  for (const char* key : {"identifiers", "name", "model", "sw_version", "via_device"})
    EXPECT_TRUE(voltage.at("device").contains(key)) << key;
  const json lineDevice =
      LastJson(subscriber, "homeassistant/binary_sensor/k5861_hall_1/port/config");
  ASSERT_TRUE(lineDevice.is_object());
  // Home Assistant links the instrument to its line by this id, so the two configs must agree on
  // it to the letter.
  EXPECT_EQ(voltage.at("device").at("via_device"), lineDevice.at("device").at("identifiers").at(0));
  const json port = LastJson(subscriber, "k5861/hall_1/state");
  EXPECT_EQ(port.at("open"), true);
  EXPECT_TRUE(Topics(messages, "homeassistant/sensor/k5861_hall_1_9/").empty());

  // Home Assistant starting again: the configs come again.
  const std::size_t before = Topics(messages, "homeassistant/sensor/").size();
  const auto countConfigs = [](const std::vector<ReceivedMessage>& all) {
    return std::count_if(all.begin(), all.end(), [](const ReceivedMessage& m) {
      return m.topic.starts_with("homeassistant/sensor/");
    });
  };
  // Taken before the status message is published; taken later, it could already include part of
  // the resend and the wait would ask for too much.
  const auto sentBefore = countConfigs(subscriber.Messages());
  subscriber.Publish("homeassistant/status", "online");
  EXPECT_TRUE(subscriber.WaitFor([&](const auto& all) {
    return countConfigs(all) >= sentBefore + static_cast<std::ptrdiff_t>(before);
  }));

  const MqttCounts counts = publisher.Counts();
  EXPECT_TRUE(counts.connected);
  // Still one connection: the configs came again over the existing session, not because the
  // publisher had reconnected.
  EXPECT_EQ(counts.connects, 1u);
  EXPECT_GT(counts.published, 0u);
  // A stop in good order announces itself: the service topic must change to "offline" while the
  // subscriber is still listening.
  publisher.Stop();
  EXPECT_TRUE(
      subscriber.WaitFor([](const auto& all) { return LastIs(all, "k5861/status", "offline"); }));
  EXPECT_EQ(events_.Count(lines::LineEventKind::MqttConnected), 1);
}

TEST_F(Publisher, AFailedReadingIsNullNeverItsOldValue) {
  sim::LineSimulator line;
  ASSERT_TRUE(test::StartSimLine(line, {Known('U', 2, 230.5)}, lines::kFastIndex));
  MqttPublisher publisher(Quick(events_));
  lines::EngineOptions options = lines::TimedLine(line);
  options.changed = [&publisher] { publisher.Changed(); };
  lines::LineConfig config = lines::Line(line.DevicePath(), {2});
  config.cycle = CyclePlan::Monitoring(10ms, 600s);  // the ratio every cycle, the text once
  lines::LineEngine engine({config}, options);
  test::Subscriber subscriber(broker_.Port(), "k5861/+/2/state");
  ASSERT_TRUE(subscriber.Subscribed());
  ASSERT_TRUE(Run(publisher, engine));
  // This line has no name, so its topic level comes from the device path: "/dev/pts/4" would give
  // "dev_pts_4".
  const std::string topic = "k5861/" + TopicSegment(line.DevicePath()) + "/2/state";
  // The ratio has to arrive as a number first. Only then does the later null show that a known
  // value was replaced rather than one that had not been read yet.
  ASSERT_TRUE(subscriber.WaitFor([&](const auto&) {
    const json state = LastJson(subscriber, topic);
    return state.is_object() && state.at("Kn").is_number();
  }));
  // The ratio's reads now go unanswered: its value is null from then on.
  line.AddFault(
      {.fault = sim::Fault::Silent, .address = 2, .command = kCmdReadParam1, .count = -1});
  ASSERT_TRUE(subscriber.WaitFor([&](const auto&) {
    const json state = LastJson(subscriber, topic);
    return state.is_object() && state.at("Kn").is_null();
  }));
  engine.Stop();
  const json state = LastJson(subscriber, topic);
  // The fault matches only the command that reads the ratio, so the voltage is still answered and
  // keeps its value beside the null.
  EXPECT_EQ(state.at("U"), 230.5);  // the others keep coming
  EXPECT_TRUE(state.at("Kn").is_null());
}

TEST_F(Publisher, AvailabilityFollowsTheLineVanishingAndComingBack) {
  // The engine opens a link whose path stays the same while the simulator behind it changes, as
  // when an adapter is unplugged and plugged in again.
  test::PortLink port("mqtt");
  // Held by pointer so that the test can destroy it halfway, which makes the device disappear.
  auto first = std::make_unique<sim::LineSimulator>();
  ASSERT_TRUE(test::StartSimLine(*first, {Known('U', 6, 230.5)}, lines::kFastIndex));
  port.PointTo(first->DevicePath());
  MqttPublisher publisher(Quick(events_));
  lines::EngineOptions options = lines::ShortReads();
  // The engine tries the port again every 50 ms, so the line's return is noticed well within the
  // subscriber's wait.
  options.reopenInterval = 50ms;
  options.changed = [&publisher] { publisher.Changed(); };
  lines::LineConfig config = lines::Line(port.Path(), {6});
  config.name = "boiler";
  lines::LineEngine engine({config}, options);
  test::Subscriber subscriber(broker_.Port(), "k5861/boiler/#");
  ASSERT_TRUE(subscriber.Subscribed());
  ASSERT_TRUE(Run(publisher, engine));
  const std::string availability = "k5861/boiler/6/availability";
  ASSERT_TRUE(
      subscriber.WaitFor([&](const auto& all) { return LastIs(all, availability, "online"); }));

  first.reset();  // the line vanishes
  ASSERT_TRUE(
      subscriber.WaitFor([&](const auto& all) { return LastIs(all, availability, "offline"); }));
  // These two are read without a wait of their own, so they need the port's state and the
  // instrument's state to reach the subscriber no later than the "offline" availability.
  const json lost = LastJson(subscriber, "k5861/boiler/state");
  EXPECT_EQ(lost.at("open"), false);
  EXPECT_EQ(LastJson(subscriber, "k5861/boiler/6/state").at("up"), false);

  sim::LineSimulator second;
  // The second simulator answers 231.5 instead of 230.5, so the value awaited below can come only
  // from the new line and not from an old state.
  ASSERT_TRUE(test::StartSimLine(second, {Known('U', 6, 231.5)}, lines::kFastIndex));
  port.PointTo(second.DevicePath());
  // The last availability was "offline", so this holds only after a new "online" has arrived.
  ASSERT_TRUE(
      subscriber.WaitFor([&](const auto& all) { return LastIs(all, availability, "online"); }));
  EXPECT_TRUE(subscriber.WaitFor([&](const auto&) {
    const json state = LastJson(subscriber, "k5861/boiler/6/state");
    return state.is_object() && state.at("U") == 231.5;
  }));
  engine.Stop();
}

// The retained topics a new subscriber gets at once.
std::vector<ReceivedMessage> Retained(int port, std::size_t atLeast) {
  // A broker sets the retained flag on messages it already held when the subscription was made;
  // those published live to an existing subscription come without it. A new subscriber is
  // therefore needed for each look at the store.
  test::Subscriber fresh(port);
  fresh.Subscribed();
  fresh.WaitFor(
      [atLeast](const auto& all) {
        return static_cast<std::size_t>(std::count_if(
                   all.begin(), all.end(), [](const auto& m) { return m.retained; })) >= atLeast;
      },
      5s);
  // Reaching `atLeast` is not the end: waiting a little longer lets a surplus topic arrive too, so
  // that the callers' comparisons can notice it.
  std::this_thread::sleep_for(100ms);  // what else the broker holds follows at once
  std::vector<ReceivedMessage> retained;
  for (const ReceivedMessage& m : fresh.Messages())
    if (m.retained) retained.push_back(m);
  return retained;
}

// Drops payloads and repeats, so two looks at the broker can be compared by topic alone.
std::set<std::string> TopicSet(const std::vector<ReceivedMessage>& messages) {
  std::set<std::string> topics;
  for (const ReceivedMessage& m : messages) topics.insert(m.topic);
  return topics;
}

// One wattmeter and one voltmeter, known and up, as a fixed state (no line needed).
std::vector<lines::LineState> FixedState(bool withVoltmeter) {
  lines::LineState line;
  line.name = "hall";
  line.port = "/dev/ttyUSB0";
  line.portOpen = true;
  line.portStatus = lines::PortStatus::Open;
  for (const auto& [address, kind] : {std::pair{3, 'P'}, std::pair{40, 'U'}}) {
    if (kind == 'U' && !withVoltmeter) continue;
    lines::InstrumentState instrument;
    instrument.address = static_cast<std::uint8_t>(address);
    instrument.kind = static_cast<std::uint8_t>(kind);
    instrument.version = 3;
    // The kind must be set before this point: the model and the list of readings are both looked
    // up from it.
    instrument.model = FindKind(instrument.kind)->model;
    instrument.readings = KindReadings(instrument.kind);
    instrument.up = true;
    instrument.cycles = 1;
    line.instruments.push_back(instrument);
  }
  return {line};
}

TEST_F(Publisher, ABrokerRestartedWithoutItsStoreGetsEveryRetainedTopicAgain) {
  // The publisher may ask for the state from a thread of its own, so access goes through the mutex
  // and the source returns a copy.
  std::mutex mutex;
  std::vector<lines::LineState> state = FixedState(true);
  MqttPublisher publisher(Quick(events_));
  ASSERT_TRUE(publisher.Start(
      Config(broker_.Port()),
      [&] {
        std::lock_guard lock(mutex);
        return state;
      },
      nullptr));
  publisher.Changed();
  // The service, the line's port and its discovery, per instrument its availability and a
  // config per reading.
  const std::size_t expected = 1 + 2 + 2 + KindReadings('P').size() + KindReadings('U').size();
  // Acknowledged by the broker: those and the two states.
  const auto acknowledged = [&publisher](std::uint64_t count) {
    return Eventually([&] { return publisher.Counts().published >= count; });
  };
  // The count includes the two instrument states, which the broker acknowledges but does not keep.
  // That is why the next check of the retained topics expects two fewer.
  ASSERT_TRUE(acknowledged(expected + 2));
  const auto before = TopicSet(Retained(broker_.Port(), expected));
  ASSERT_EQ(before.size(), expected) << ::testing::PrintToString(before);

  // The broker comes back with an empty store, so whatever is retained afterwards must have been
  // sent again by the publisher.
  ASSERT_TRUE(broker_.Restart()) << broker_.Said();
  // `connects` counts over the publisher's whole life, so 2 means that the second connection has
  // been made.
  ASSERT_TRUE(Eventually([&] { return publisher.Counts().connects >= 2; }, 20s));
  // `published` also runs on across connections. Twice the full set, states included, means that
  // everything went out once more, although no change was reported in between.
  ASSERT_TRUE(acknowledged(2 * (expected + 2)));
  const auto after = TopicSet(Retained(broker_.Port(), expected));
  // Topics are compared here, not payloads: none may be missing and none may be new.
  EXPECT_EQ(after, before);
  EXPECT_EQ(events_.Count(lines::LineEventKind::MqttLost), 1);
  EXPECT_EQ(events_.Count(lines::LineEventKind::MqttConnected), 2);
  publisher.Stop();
}

TEST_F(Publisher, AnInstrumentRemovedByAReloadHasItsRetainedTopicsEmptied) {
  sim::LineSimulator line;
  ASSERT_TRUE(
      test::StartSimLine(line, {Known('P', 3, 1.5), Known('U', 40, 230.5)}, lines::kFastIndex));
  // Only the addresses differ between the two configurations, so the reload changes nothing but
  // the voltmeter's presence.
  const auto config = [&line](std::vector<std::uint8_t> addresses) {
    lines::LineConfig c = lines::Line(line.DevicePath(), std::move(addresses));
    c.name = "hall";
    c.cycle = CyclePlan::Monitoring(60s, 600s);
    return c;
  };
  MqttPublisher publisher(Quick(events_));
  lines::EngineOptions options = lines::TimedLine(line);
  options.changed = [&publisher] { publisher.Changed(); };
  lines::LineEngine engine({config({3, 40})}, options);
  test::Subscriber subscriber(broker_.Port());
  ASSERT_TRUE(subscriber.Subscribed());
  ASSERT_TRUE(Run(publisher, engine));
  const std::string prefix = "homeassistant/sensor/k5861_hall_40/";
  // Everything must be there before the reload. `removed` looks only at topics already seen, so
  // without the voltmeter's configs its loop would have nothing to check.
  ASSERT_TRUE(subscriber.WaitFor([&](const auto& all) {
    return Topics(all, prefix).size() == KindReadings('U').size() &&
           LastIs(all, "k5861/hall/3/availability", "online");
  }));
  engine.Reload({config({3})});  // the file read again without the voltmeter
  // An empty retained message is how MQTT deletes a retained topic. The subscriber keeps the whole
  // history, so each config topic is still listed and its last payload must be the empty one.
  const auto removed = [&](const std::vector<ReceivedMessage>& all) {
    for (const std::string& topic : Topics(all, prefix))
      if (!LastIs(all, topic, "")) return false;
    return LastIs(all, "k5861/hall/40/availability", "");
  };
  ASSERT_TRUE(subscriber.WaitFor(removed));
  // The broker keeps none of it; the wattmeter's stay.
  const auto retained = TopicSet(Retained(broker_.Port(), 1));
  // Discovery topics carry the address inside an id, as in "k5861_hall_40", and are caught by
  // "_40". The availability topic has it as a level, "/40/", so it needs the separate check below.
  for (const std::string& topic : retained)
    EXPECT_EQ(topic.find("_40"), std::string::npos) << topic;
  EXPECT_EQ(retained.count("k5861/hall/40/availability"), 0u);
  EXPECT_EQ(retained.count("k5861/hall/3/availability"), 1u);
  EXPECT_EQ(retained.count("homeassistant/sensor/k5861_hall_3/P/config"), 1u);
  engine.Stop();
  publisher.Stop();
}

// Runs a shell command in `dir`; true when it succeeded.
bool Shell(const std::filesystem::path& dir, const std::string& command) {
  // The parentheses put the whole chain under one redirection, so the output of each command in it
  // is dropped. The result is 0 only when both the cd and the chain succeeded.
  return std::system(("cd '" + dir.string() + "' && (" + command + ") >/dev/null 2>&1").c_str()) ==
         0;
}

TEST(PublisherTls, MqttsWithACaAndAClientCertificate) {
  if (!test::MosquittoBroker::Installed() || !test::OnPath("openssl"))
    GTEST_SKIP() << "mosquitto or openssl is not installed";
  test::MosquittoBroker broker;
  const auto dir = broker.Dir();
  // A CA, the broker's certificate for 127.0.0.1 and a client's, each signed by the CA.
  ASSERT_TRUE(Shell(dir,
                    "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                    "-days 2 -subj /CN=k5861-test-ca "
                    "-keyout ca.key -out ca.pem && "
                    "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "
                    "/CN=127.0.0.1 -keyout server.key "
                    "-out server.csr && "
                    "printf 'subjectAltName=IP:127.0.0.1\\n' > server.ext && "
                    "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                    "-days 2 -extfile server.ext -out server.pem && "
                    "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "
                    "/CN=k5861 -keyout client.key "
                    "-out client.csr && "
                    "openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                    "-days 2 -out client.pem"));
  const std::string path = dir.string() + "/";
  // Anonymous login is allowed because the certificate alone decides here: require_certificate
  // makes the broker turn away a client that shows none.
  ASSERT_TRUE(broker.Start("allow_anonymous true\ncafile " + path + "ca.pem\ncertfile " + path +
                           "server.pem\nkeyfile " + path +
                           "server.key\nrequire_certificate true\n"))
      << broker.Said();

  // The subscriber goes through the same listener, so it needs a client certificate as well.
  test::Subscriber subscriber(
      broker.Port(), "k5861/status",
      test::Subscriber::Tls{path + "ca.pem", path + "client.pem", path + "client.key"});
  ASSERT_TRUE(subscriber.Subscribed());
  struct Case {
    std::string what;
    std::string certFile, keyFile;
    bool connects;
  };
  const Case cases[] = {{"with the client certificate", "client.pem", "client.key", true},
                        {"without it", "", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so that front() below is the first event of this case and not one left
    // from the case before.
    Events events;
    MqttConfig config;
    config.broker = "mqtts://127.0.0.1:" + std::to_string(broker.Port());
    // The CA is set in both cases. The second one can thus still verify the broker, and what it
    // lacks is only its own certificate.
    config.caFile = path + "ca.pem";
    if (!c.certFile.empty()) {
      config.certFile = path + c.certFile;
      config.keyFile = path + c.keyFile;
    }
    std::vector<std::string> reasons;
    const auto checked = CheckMqttConfig(config, &reasons);
    ASSERT_TRUE(checked) << ::testing::PrintToString(reasons);
    MqttPublisher publisher(Quick(events));
    std::string error;
    ASSERT_TRUE(publisher.Start(
        *checked, [] { return std::vector<lines::LineState>{}; }, &error))
        << error;
    // The result is not used because the ASSERT after it checks the same thing, and that check
    // must stand before front() is called.
    Eventually([&events] { return !events.All().empty(); });
    ASSERT_FALSE(events.All().empty());
    EXPECT_EQ(events.All().front().kind,
              c.connects ? lines::LineEventKind::MqttConnected : lines::LineEventKind::MqttRefused);
    if (c.connects) {
      // The broker's answer is confirmed from outside too: another client must see the service
      // come online. The list of lines is empty, so this status is all there is to look for.
      EXPECT_TRUE(subscriber.WaitFor(
          [](const auto& all) { return LastIs(all, "k5861/status", "online"); }));
    }
    publisher.Stop();
  }
}

TEST(PublisherLogin, AWrongPasswordIsRefusedAndTheRightOneAccepted) {
  if (!test::MosquittoBroker::Installed() || !test::OnPath("mosquitto_passwd"))
    GTEST_SKIP() << "mosquitto is not installed";
  test::MosquittoBroker broker;
  const auto dir = broker.Dir();
  // Creates the broker's password file with one user, k5861, before the broker starts with it.
  ASSERT_TRUE(Shell(dir, "mosquitto_passwd -b -c passwd k5861 right-one && chmod 0700 passwd"));
  ASSERT_TRUE(
      broker.Start("allow_anonymous false\npassword_file " + (dir / "passwd").string() + "\n"))
      << broker.Said();
  struct Case {
    std::string password;
    bool accepted;
  };
  for (const Case& c : {Case{"wrong-one", false}, Case{"right-one", true}}) {
    SCOPED_TRACE(c.password);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the configuration that names it is checked. Each case overwrites the last one's
    // password. The accepted case also shows that the line end is not taken as part of the
    // password.
    std::ofstream(dir / "pw") << c.password << "\n";
    MqttConfig config;
    config.broker = "mqtt://127.0.0.1:" + std::to_string(broker.Port());
    config.username = "k5861";
    config.passwordFile = (dir / "pw").string();
    std::vector<std::string> reasons;
    const auto checked = CheckMqttConfig(config, &reasons);
    ASSERT_TRUE(checked) << ::testing::PrintToString(reasons);
    Events events;
    MqttPublisher publisher(Quick(events));
    ASSERT_TRUE(publisher.Start(
        *checked, [] { return std::vector<lines::LineState>{}; }, nullptr));
    Eventually([&events] { return !events.All().empty(); });
    const auto all = events.All();
    ASSERT_FALSE(all.empty());
    // The first event decides. After a refusal the publisher tries again, so later events may
    // follow.
    EXPECT_EQ(all.front().kind,
              c.accepted ? lines::LineEventKind::MqttConnected : lines::LineEventKind::MqttRefused);
    if (!c.accepted) {
      EXPECT_FALSE(all.front().reason.empty());
      // The broker was reached but turned the login down, and that does not count as a connection.
      EXPECT_EQ(publisher.Counts().connects, 0u);
    }
    // Read before Stop, while an accepted connection is still open.
    EXPECT_EQ(publisher.Counts().connected, c.accepted);
    publisher.Stop();
  }
}

}  // namespace
}  // namespace k5861::mqtt
