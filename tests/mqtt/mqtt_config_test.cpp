// The MQTT output's config: the broker's URL taken apart, and every reason a config is refused
// before anything is sent (each case one row: a config and the key its refusal names).
#include "mqtt/mqtt_config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace k5861::mqtt {
namespace {

namespace fs = std::filesystem;

// Checks how the MQTT settings are validated, using only strings and small local files, with no
// broker contacted by the tests themselves. ParseBrokerUrl turns a URL into TLS flag, host and
// port, or gives an error text. CheckMqttConfig takes a whole config and returns it with the
// parsed broker, the password read from its file and a default client id, or else returns nothing
// and lists its reasons, each starting with the key at fault. The fixture supplies the readable,
// empty and missing files those cases need.
TEST(BrokerUrl, IsTakenApartWithItsDefaultPorts) {
  struct Case {
    std::string url;
    bool tls;
    std::string host;
    int port;
  };
  // Without a port the scheme decides: mqtt gives 1883 and mqtts 8883. A written port wins, so
  // mqtts with 443 keeps TLS on. The brackets around an IPv6 address only set it off from the port
  // and are not part of the host.
  const Case cases[] = {
      {"mqtt://127.0.0.1", false, "127.0.0.1", 1883},
      {"mqtt://broker.plant.local:1884", false, "broker.plant.local", 1884},
      {"mqtts://broker", true, "broker", 8883},
      {"mqtts://broker:443", true, "broker", 443},
      {"mqtt://[::1]", false, "::1", 1883},
      {"mqtts://[fe80::1]:8884", true, "fe80::1", 8884},
      {"mqtt://h:65535", false, "h", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const auto address = ParseBrokerUrl(c.url, &error);
    ASSERT_TRUE(address) << error;
    EXPECT_EQ(address->tls, c.tls);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
}

TEST(BrokerUrl, AnythingElseIsRefusedWithAReason) {
  // The port rows sit just outside the range 1 to 65535, whose top value is accepted in the test
  // above. IPv6 needs its brackets because in ::1:1883 nothing tells the port's colon from those
  // of the address.
  const char* const urls[] = {
      "",
      "127.0.0.1:1883",           // no scheme
      "tcp://127.0.0.1",          // another scheme
      "MQTT://127.0.0.1",         // the scheme is written small
      "mqtt://",                  // no host
      "mqtt://:1883",             // no host
      "mqtt://host:",             // an empty port
      "mqtt://host:0",            // port 0
      "mqtt://host:65536",        // too large
      "mqtt://host:18x3",         // not a number
      "mqtt://host:-1",           // negative
      "mqtt://host/path",         // a path
      "mqtt://host?x=1",          // a query
      "mqtt://user:pw@host",      // credentials in the clear
      "mqtt://[::1",              // an unclosed IPv6 address
      "mqtt://[::1]x",            // junk after it
      "mqtt://[]:1883",           // an empty IPv6 address
      "mqtt://[host.name]:1883",  // a name in brackets
      "mqtt://::1:1883",          // IPv6 without brackets
      "mqtt://host name",         // a space
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    // A fresh string for each URL, so an error left by the previous one cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(ParseBrokerUrl(url, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ClientId, DefaultIsTheHostsNameMadeSafe) {
  const std::string id = DefaultClientId();
  ASSERT_TRUE(id.starts_with("k5861"));
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 is where
  // char is signed.
  for (const char c : id)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << id;
}

// Files of the test's own in a folder of the temporary one, removed at the end.
class MqttConfigCheck : public ::testing::Test {
 protected:
  // The test's name is part of the folder's name, so tests of this fixture do not meet in each
  // other's files.
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("k5861-mqtt-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // Binary mode keeps "\r\n" as written on every platform, which the password test relies on.
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A path inside the test's folder that no test creates, so opening it fails.
  std::string Missing() const { return (dir_ / "missing").string(); }

  fs::path dir_;
};

TEST_F(MqttConfigCheck, AGoodConfigIsReadWithItsPasswordAndDefaults) {
  MqttConfig config;
  config.broker = "mqtts://127.0.0.1";
  config.username = "k5861";
  // Only the line end is cut off; the space inside the password must survive.
  config.passwordFile = File("pw", "s3cret word\r\nsecond line\n");
  config.caFile = File("ca.pem", "x");
  config.certFile = File("c.pem", "x");
  config.keyFile = File("c.key", "x");
  std::vector<std::string> reasons;
  const auto checked = CheckMqttConfig(config, &reasons);
  ASSERT_TRUE(checked) << ::testing::PrintToString(reasons);
  EXPECT_TRUE(reasons.empty());
  EXPECT_EQ(checked->password, "s3cret word");  // the first line, its CR dropped
  EXPECT_TRUE(checked->broker.tls);
  EXPECT_EQ(checked->broker.port, 8883);
  // The client id was left unset in the input, and the checked copy carries the default in its
  // place.
  EXPECT_EQ(checked->config.clientId, DefaultClientId());

  MqttConfig plain;
  plain.clientId = "mine";
  plain.discoveryPrefix = "";  // no discovery is allowed
  const auto checkedPlain = CheckMqttConfig(plain, &reasons);
  ASSERT_TRUE(checkedPlain) << ::testing::PrintToString(reasons);
  EXPECT_EQ(checkedPlain->config.clientId, "mine");
  // Without a password file the password is absent, not an empty string.
  EXPECT_FALSE(checkedPlain->password);
}

// Each row breaks one rule and must give exactly one reason, so a check that also complains about
// a second key fails the test.
TEST_F(MqttConfigCheck, EachFaultIsRefusedNamingItsKey) {
  const std::string readable = File("ok", "x");
  const std::string empty = File("empty", "");
  const std::string blankLine = File("blank", "\nsecond\n");
  struct Case {
    std::string what;
    MqttConfig config;
    std::string key;  // the refusal begins with it
  };
  // Starts from a default config and applies one change, so a row shows only the fields that
  // matter to its fault.
  const auto with = [](auto change) {
    MqttConfig config;
    change(config);
    return config;
  };
  // The keepalive rows try 4, which is too short, and 65536, one more than the 16-bit field of the
  // MQTT protocol can hold. The + and # rows are refused because MQTT keeps these characters for
  // subscription filters.
  const Case cases[] = {
      {"bad URL", with([](MqttConfig& c) { c.broker = "http://x"; }), "broker:"},
      {"empty topic prefix", with([](MqttConfig& c) { c.topicPrefix = ""; }), "topic_prefix:"},
      {"wildcard in prefix", with([](MqttConfig& c) { c.topicPrefix = "a/+"; }), "topic_prefix:"},
      {"hash in prefix", with([](MqttConfig& c) { c.topicPrefix = "a#"; }), "topic_prefix:"},
      {"$ prefix", with([](MqttConfig& c) { c.topicPrefix = "$SYS"; }), "topic_prefix:"},
      {"leading slash", with([](MqttConfig& c) { c.topicPrefix = "/a"; }), "topic_prefix:"},
      {"empty level", with([](MqttConfig& c) { c.topicPrefix = "a//b"; }), "topic_prefix:"},
      {"wildcard in discovery", with([](MqttConfig& c) { c.discoveryPrefix = "ha/#"; }),
       "discovery_prefix:"},
      {"keepalive too short", with([](MqttConfig& c) { c.keepalive = 4; }), "keepalive:"},
      {"keepalive too long", with([](MqttConfig& c) { c.keepalive = 65536; }), "keepalive:"},
      {"password without user", with([&](MqttConfig& c) { c.passwordFile = readable; }),
       "password_file:"},
      {"unreadable password", with([&](MqttConfig& c) {
         // A user name is set here and in the next two rows, since a password file without one is
         // a fault of its own and would hide the one meant.
         c.username = "u";
         c.passwordFile = Missing();
       }),
       "password_file:"},
      {"empty password file", with([&](MqttConfig& c) {
         c.username = "u";
         c.passwordFile = empty;
       }),
       "password_file:"},
      {"empty first line", with([&](MqttConfig& c) {
         // The second line of this file has text, yet it is refused: only the first line counts,
         // and blank lines are not skipped.
         c.username = "u";
         c.passwordFile = blankLine;
       }),
       "password_file:"},
      {"CA on mqtt://", with([&](MqttConfig& c) { c.caFile = readable; }), "ca_file:"},
      {"unreadable CA", with([&](MqttConfig& c) {
         // The broker must be mqtts, as a CA file on plain mqtt is already refused in the row
         // above.
         c.broker = "mqtts://h";
         c.caFile = Missing();
       }),
       "ca_file:"},
      {"cert without key", with([&](MqttConfig& c) {
         // The CA is given so that the missing key is the only fault.
         c.broker = "mqtts://h";
         c.caFile = readable;
         c.certFile = readable;
       }),
       "cert_file:"},
      {"cert without CA", with([&](MqttConfig& c) {
         // Certificate and key are both readable, and the missing CA is reported under cert_file,
         // the key that calls for it.
         c.broker = "mqtts://h";
         c.certFile = readable;
         c.keyFile = readable;
       }),
       "cert_file:"},
      {"key without cert", with([&](MqttConfig& c) {
         c.broker = "mqtts://h";
         c.keyFile = readable;
       }),
       "key_file:"},
      {"unreadable key", with([&](MqttConfig& c) {
         // Everything but the key file is in order, so the reason must come from trying to read
         // it.
         c.broker = "mqtts://h";
         c.caFile = readable;
         c.certFile = readable;
         c.keyFile = Missing();
       }),
       "key_file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> reasons;
    EXPECT_FALSE(CheckMqttConfig(c.config, &reasons));
    ASSERT_EQ(reasons.size(), 1u) << ::testing::PrintToString(reasons);
    EXPECT_TRUE(reasons[0].starts_with(c.key)) << reasons[0];
    // The key already includes its colon. For "broker:", 7 characters, the reason must have at
    // least 10, so a bare key with a space after it does not pass.
    EXPECT_GT(reasons[0].size(), c.key.size() + 2) << "a reason after the key";
  }
}

// The check must not stop at the first fault. Three are planted: the wildcard prefix, a CA file
// (readable) on an mqtt broker, and a keepalive of 0.
TEST_F(MqttConfigCheck, EveryFaultOfOneConfigIsSaidAtOnce) {
  MqttConfig config;
  config.broker = "mqtt://h";
  config.topicPrefix = "#";
  config.caFile = File("ca", "x");
  config.keepalive = 0;
  std::vector<std::string> reasons;
  EXPECT_FALSE(CheckMqttConfig(config, &reasons));
  EXPECT_EQ(reasons.size(), 3u) << ::testing::PrintToString(reasons);
}

}  // namespace
}  // namespace k5861::mqtt
