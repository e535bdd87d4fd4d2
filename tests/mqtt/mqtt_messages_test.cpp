// What the MQTT output says, without a broker: topic levels made safe, the state's JSON (a failed
// reading is null, never its old value), and Home Assistant's discovery configs with the keys
// its MQTT sensor and device take.
#include "mqtt/mqtt_messages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "link/kinds.h"
#include "readings/cycle_record.h"

namespace k5861::mqtt {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(TopicSegment, KeepsOnlyWhatATopicLevelAndAnIdTake) {
  struct Case {
    std::string name, segment;
  };
  // Each run of characters that a level can't take becomes one underscore, and underscores at
  // either end are dropped: "/dev/ttyUSB0" loses its leading slash and gives "dev_ttyUSB0", the
  // two spaces of "line  one" give one underscore. A name with nothing to keep, such as "+#/",
  // gives the empty string, so the caller has to find a level of its own for it.
  const Case cases[] = {
      {"hall-1", "hall-1"},
      {"/dev/ttyUSB0", "dev_ttyUSB0"},
      {"a+b#c/d", "a_b_c_d"},
      {"line  one", "line_one"},
      {"COM3", "COM3"},
      {"цех 2", "2"},  // non-ASCII letters are left out
      {"+#/", ""},
      {"", ""},
      {"__x__", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(TopicSegment(c.name), c.segment) << c.name;
}

TEST(TopicSegment, LinesGetOneLevelEachEvenWhenTheirNamesMeetOrVanish) {
  // "a/b", "a+b" and "a b" all reduce to "a_b". The first keeps it and the later ones get a suffix
  // counting the names that met, not their position: "a b" is the fourth line but becomes "a_b_3".
  // "#" reduces to nothing and is called by its one-based position, so index 2 gives "line3".
  std::vector<lines::LineState> states(5);
  states[0].name = "a/b";
  states[1].name = "a+b";
  states[2].name = "#";
  states[3].name = "a b";
  states[4].name = "c";
  EXPECT_EQ(LineSegments(states),
            (std::vector<std::string>{"a_b", "a_b_2", "line3", "a_b_3", "c"}));
}

TEST(SensorKind, TheReadingsPhysicalUnitDecidesItsClass) {
  struct Case {
    char kind;
    Field field;
    std::string unit, deviceClass;
    bool measurement;
  };
  // Kind and field decide together. Field::Ua is in amperes for 'I', in volts for 'U' and in hertz
  // for 'F', while for 'P' the amperes are at Field::Ia.
  const Case cases[] = {
      {'I', Field::Ua, "A", "current", true},
      {'U', Field::Ua, "V", "voltage", true},
      {'F', Field::Ua, "Hz", "frequency", true},
      {'P', Field::Ia, "A", "current", true},
      {'P', Field::Ub, "V", "voltage", true},
      {'P', Field::Pc, "W", "power", true},
      {'P', Field::P, "W", "power", true},
      {'Q', Field::Q, "var", "reactive_power", true},
      {'Q', Field::Qa, "var", "reactive_power", true},
      {'U', Field::Ku, "", "", false},  // a ratio: no unit, no class
      {'P', Field::Ki, "", "", false},
      {'U', Field::Min, "V", "", false},  // a setpoint keeps its unit, not a class
      {'P', Field::Max, "W", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(static_cast<int>(c.field)));
    const auto sensor = SensorKindOf(c.kind, c.field);
    // ASSERT rather than EXPECT, because the optional is dereferenced below.
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->unit, c.unit);
    EXPECT_EQ(sensor->deviceClass, c.deviceClass);
    EXPECT_EQ(sensor->measurement, c.measurement);
  }
  // A field that a kind does not have, or a kind that is not known ('Z'), gives an empty optional,
  // which differs from the ratio's sensor with an empty unit.
  EXPECT_FALSE(SensorKindOf('F', Field::Ku));  // the frequency meter has no ratio
  EXPECT_FALSE(SensorKindOf('Q', Field::Min));
  EXPECT_FALSE(SensorKindOf('Z', Field::Ua));
}

// A voltmeter after a cycle whose ratio failed.
lines::InstrumentState Voltmeter(lines::SteadyClock::time_point lastGood) {
  lines::InstrumentState v;
  v.address = 40;
  v.name = "boiler";
  v.kind = 'U';
  v.version = 3;
  v.model = "MV5861/TV5861";
  // The indexes below rest on the order of KindReadings('U'): U, the ratio, Umin, Umax. The
  // discovery test relies on the same order.
  v.readings = KindReadings('U');
  v.readings.at(0).value = 230.5;  // U
  v.readings.at(1).value.reset();  // Kн failed
  v.readings.at(2).value = 180.0;  // Umin
  v.readings.at(3).value = 250.0;  // Umax
  v.userText = "Щит 7";
  v.status = 0x0102;
  v.up = true;
  v.lastGoodReply = lastGood;
  v.cycles = 12;
  return v;
}

TEST(StatePayload, CarriesTheReadingsByTheirAsciiNamesAndAFailedOneAsNull) {
  // One `now` serves both the last good reply and the payload, so the age is exactly 1500 ms, 1.5
  // in the JSON's seconds, however slow the test runs.
  const auto now = lines::SteadyClock::now();
  const json state = json::parse(StatePayload(Voltmeter(now - 1500ms), now));
  EXPECT_EQ(state.at("U"), 230.5);
  // at() throws on a missing key, so this asks for a key that is present and null; leaving the
  // failed reading out would not pass.
  EXPECT_TRUE(state.at("Kn").is_null());
  EXPECT_EQ(state.at("Umin"), 180.0);
  EXPECT_EQ(state.at("Umax"), 250.0);
  EXPECT_EQ(state.at("address"), 40);
  EXPECT_EQ(state.at("name"), "boiler");
  EXPECT_EQ(state.at("kind"), "U");
  EXPECT_EQ(state.at("model"), "MV5861/TV5861");
  EXPECT_EQ(state.at("firmware"), 3);
  EXPECT_EQ(state.at("up"), true);
  // The status goes out as a plain number: 0x0102 is 258 in the JSON.
  EXPECT_EQ(state.at("status"), 0x0102);
  EXPECT_EQ(state.at("text"), "Щит 7");
  EXPECT_DOUBLE_EQ(state.at("age").get<double>(), 1.5);
  EXPECT_EQ(state.at("cycles"), 12);
}

TEST(StatePayload, AnInstrumentNotYetIdentifiedSaysNullForWhatItDoesNotKnow) {
  // Only the address is set. What has not been learned must come as null with its key present, not
  // as an empty string or a zero, while `up` and the address have values from the start.
  lines::InstrumentState silent;
  silent.address = 9;
  const json state = json::parse(StatePayload(silent, lines::SteadyClock::now()));
  for (const char* key : {"name", "kind", "model", "firmware", "status", "text", "age"})
    EXPECT_TRUE(state.at(key).is_null()) << key;
  EXPECT_EQ(state.at("up"), false);
  EXPECT_EQ(state.at("address"), 9);
}

TEST(LineStatePayload, SaysThePortAndWhereItStands) {
  struct Case {
    lines::PortStatus status;
    bool open;
    std::string word;
  };
  const Case cases[] = {{lines::PortStatus::NotOpenedYet, false, "not_opened"},
                        {lines::PortStatus::Open, true, "open"},
                        {lines::PortStatus::Unavailable, false, "unavailable"},
                        {lines::PortStatus::Held, false, "held"},
                        {lines::PortStatus::Lost, false, "lost"}};
  for (const Case& c : cases) {
    lines::LineState line;
    line.name = "hall";
    line.port = "/dev/ttyUSB0";
    line.baud = 19200;
    line.portStatus = c.status;
    line.portOpen = c.open;
    // The whole object is compared, so a key added to the line's payload fails here until it is
    // listed.
    const json expected = {
        {"port", "/dev/ttyUSB0"}, {"baud", 19200}, {"open", c.open}, {"status", c.word}};
    EXPECT_EQ(json::parse(LineStatePayload(line)), expected) << c.word;
  }
}

TEST(Discovery, ASensorPerReadingWithTheKeysHomeAssistantTakes) {
  // The prefix has two levels on purpose. In the state and availability topics its slash stays
  // ("plant/k5861/hall-1/40/state"), but in ids it becomes an underscore
  // ("plant_k5861_hall-1_40"), since an id must fit into one topic level.
  const Topics topics("plant/k5861", "homeassistant");
  // The ratio of this voltmeter has no value, yet it gets a config like the others: discovery
  // follows the list of readings, not their values.
  const lines::InstrumentState v = Voltmeter(lines::SteadyClock::now());
  const auto messages = InstrumentDiscovery(topics, "hall-1", v);
  ASSERT_EQ(messages.size(), v.readings.size());
  struct Expect {
    std::string name;
    const char* unit;  // nullptr: none
    const char* deviceClass;
    bool measurement;
  };
  // Rows are taken by the index of the message, so they keep the order of KindReadings('U'), and a
  // reading added to that kind needs a row here.
  const Expect expects[] = {{"U", "V", "voltage", true},
                            {"Kn", nullptr, nullptr, false},
                            {"Umin", "V", nullptr, false},
                            {"Umax", "V", nullptr, false}};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const Expect& e = expects[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(messages[i].topic,
              "homeassistant/sensor/plant_k5861_hall-1_40/" + e.name + "/config");
    const json config = json::parse(messages[i].payload);
    EXPECT_EQ(config.at("name"), e.name);
    EXPECT_EQ(config.at("unique_id"), "plant_k5861_hall-1_40_" + e.name);
    EXPECT_EQ(config.at("state_topic"), "plant/k5861/hall-1/40/state");
    EXPECT_EQ(config.at("value_template"), "{{ value_json." + e.name + " }}");
    // An absent unit or class means that the key itself is left out; an empty string or null in
    // its place would fail.
    if (e.unit)
      EXPECT_EQ(config.at("unit_of_measurement"), e.unit);
    else
      EXPECT_FALSE(config.contains("unit_of_measurement"));
    if (e.deviceClass)
      EXPECT_EQ(config.at("device_class"), e.deviceClass);
    else
      EXPECT_FALSE(config.contains("device_class"));
    // state_class and entity_category exclude each other: a measurement carries the first, a ratio
    // or a setpoint is marked diagnostic instead.
    if (e.measurement) {
      EXPECT_EQ(config.at("state_class"), "measurement");
      EXPECT_FALSE(config.contains("entity_category"));
    } else {
      EXPECT_FALSE(config.contains("state_class"));
      EXPECT_EQ(config.at("entity_category"), "diagnostic");
    }
    // With the mode "all", Home Assistant shows the sensor as available only while both topics say
    // online: the service's own status and this instrument's availability.
    EXPECT_EQ(config.at("availability"), json::parse(R"([{"topic":"plant/k5861/status"},
                              {"topic":"plant/k5861/hall-1/40/availability"}])"));
    EXPECT_EQ(config.at("availability_mode"), "all");
    // sw_version is the string "3" here, while the state payload gives the same firmware as the
    // number 3.
    EXPECT_EQ(config.at("device"), json::parse(R"({"identifiers":["plant_k5861_hall-1_40"],
        "name":"boiler","model":"MV5861/TV5861","sw_version":"3",
        "via_device":"plant_k5861_hall-1"})"));
  }
}

TEST(Discovery, AnUnnamedInstrumentIsCalledByItsKindAndAddress) {
  lines::InstrumentState w;
  w.address = 3;
  w.kind = 'P';
  w.model = "TW5861";
  w.readings = KindReadings('P');
  // Without a name of its own, the device is named by the word for its kind and its address, so
  // 'P' at address 3 is "wattmeter 3".
  const auto messages = InstrumentDiscovery(Topics("k5861", "ha"), "l", w);
  ASSERT_EQ(messages.size(), w.readings.size());
  EXPECT_EQ(json::parse(messages[0].payload).at("device").at("name"), "wattmeter 3");
}

TEST(Discovery, NoneBeforeTheIdentification) {
  // With an address but no kind or readings there is nothing to describe, so the result is an
  // empty list rather than a config with gaps.
  lines::InstrumentState unknown;
  unknown.address = 3;
  EXPECT_TRUE(InstrumentDiscovery(Topics("k5861", "ha"), "l", unknown).empty());
}

TEST(Discovery, TheLineIsADeviceOfItsOwnThatTheInstrumentsReferTo) {
  const Topics topics("k5861", "homeassistant");
  lines::LineState line;
  line.name = "hall 1";
  // The segment is passed in beside the line because it can't be derived from the name alone:
  // LineSegments may have added a suffix to keep it unique.
  const Message message = LineDiscovery(topics, line, "hall_1");
  EXPECT_EQ(message.topic, "homeassistant/binary_sensor/k5861_hall_1/port/config");
  const json config = json::parse(message.payload);
  EXPECT_EQ(config.at("device").at("identifiers"), json::array({"k5861_hall_1"}));
  EXPECT_EQ(config.at("device_class"), "connectivity");
  EXPECT_EQ(config.at("state_topic"), topics.LineState("hall_1"));
  EXPECT_EQ(config.at("unique_id"), "k5861_hall_1_port");
  EXPECT_EQ(topics.LineId("hall_1"), "k5861_hall_1");  // what via_device names
}

TEST(Topics, LayoutUnderThePrefix) {
  const Topics topics("k5861", "homeassistant");
  EXPECT_EQ(topics.Service(), "k5861/status");
  EXPECT_EQ(topics.LineState("a"), "k5861/a/state");
  EXPECT_EQ(topics.Availability("a", 200), "k5861/a/200/availability");
  EXPECT_EQ(topics.State("a", 7), "k5861/a/7/state");
  EXPECT_EQ(topics.DiscoveryStatus(), "homeassistant/status");
  // An empty discovery prefix gives an empty topic, not "/status", so a caller can tell that there
  // is nothing to listen to.
  EXPECT_EQ(Topics("k5861", "").DiscoveryStatus(), "");
}

}  // namespace
}  // namespace k5861::mqtt
