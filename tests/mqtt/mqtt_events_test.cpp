// The MQTT output's lines of the service log: the broker, the reason and the wait before the next
// try in each, none of them a warning (a broker away is tried again, as a port is).
#include <gtest/gtest.h>

#include <sstream>

#include "lines/line_events.h"

namespace k5861::lines {
namespace {

TEST(MqttEvents, SayTheBrokerTheReasonAndTheNextTry) {
  struct Case {
    LineEventKind kind;
    std::string said;
  };
  const Case cases[] = {
      {LineEventKind::MqttConnected, "MQTT: connected to mqtts://broker:8883"},
      {LineEventKind::MqttLost,
       "MQTT: connection to mqtts://broker:8883 lost (The connection was lost.); trying again "
       "in 4 s"},
      {LineEventKind::MqttRefused,
       "MQTT: no connection to mqtts://broker:8883 (The connection was lost.); trying again in "
       "4 s"},
  };
  for (const Case& c : cases) {
    LineEvent event;
    event.kind = c.kind;
    event.path = "mqtts://broker:8883";
    event.reason = "The connection was lost.";
    event.count = 4;
    EXPECT_EQ(SayLineEvent(event), c.said);
    EXPECT_FALSE(IsWarning(c.kind));
    std::ostringstream out;
    LineLog log(out, "k5861-cli: ");
    log.Write(event);
    EXPECT_EQ(out.str(), "k5861-cli: " + c.said + "\n");
  }
}

}  // namespace
}  // namespace k5861::lines
