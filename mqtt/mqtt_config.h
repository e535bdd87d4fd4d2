// Where and how the MQTT output publishes: the [mqtt] table of the serve file, its keys taken
// one for one into MqttConfig:
//
//   [mqtt]
//   broker = "mqtt://127.0.0.1:1883"     # mqtt://host[:port] (port 1883 unless given) or
//                                        # mqtts://host[:port] (8883); an IPv6 host in brackets:
//                                        # "mqtt://[::1]:1883"; no user, path or query in it
//   topic_prefix = "k5861"               # the first level(s) of every topic of ours
//   discovery_prefix = "homeassistant"   # Home Assistant's discovery prefix; "" sends none
//   client_id = "k5861-plant1"           # default "k5861-" and the host's name
//   username = "k5861"                   # optional
//   password_file = "/etc/k5861/mqtt.pw" # the password: the file's first line (needs username)
//   ca_file = "/etc/k5861/ca.pem"        # mqtts: the CAs the broker's certificate is checked
//                                        # against (default: the system's)
//   cert_file = "/etc/k5861/client.pem"  # mqtts: a client certificate and its key, both or
//   key_file = "/etc/k5861/client.key"   # neither (and then ca_file too)
//   keepalive = 30                       # seconds between pings when nothing else is sent
//
// The password never stands in the file itself. CheckMqttConfig is called at start, before
// anything is sent on a line: a config it refuses is not used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k5861::mqtt {

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;
inline constexpr int kDefaultKeepalive = 30;  // seconds
// libmosquitto takes no keepalive under 5 s; MQTT's field holds at most 65535.
inline constexpr int kMinKeepalive = 5;
inline constexpr int kMaxKeepalive = 65535;

struct MqttConfig {
  std::string broker = "mqtt://127.0.0.1";
  std::string topicPrefix = "k5861";
  std::string discoveryPrefix = "homeassistant";  // empty: no discovery
  std::string clientId;                           // empty: DefaultClientId()
  std::string username;                           // empty: none
  std::string passwordFile;                       // empty: no password
  std::string caFile;
  std::string certFile;
  std::string keyFile;
  int keepalive = kDefaultKeepalive;  // seconds
};

// The broker's address as the URL gives it.
struct BrokerAddress {
  bool tls = false;  // mqtts://
  std::string host;  // without the brackets of an IPv6 address
  int port = kMqttPort;
};

// The URL taken apart; none with the reason in `error` (when given) for one that is not
// "mqtt://host[:port]" or "mqtts://host[:port]".
std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string* error = nullptr);

// "k5861-" and this computer's name (reduced to letters, digits, '-' and '_'); "k5861" when it
// has none.
std::string DefaultClientId();

// What a config is checked for before it is used: everything the connection needs, read.
struct CheckedMqttConfig {
  MqttConfig config;  // with the client id filled in
  BrokerAddress broker;
  std::optional<std::string> password;  // the first line of password_file
};

// The config ready to use, or none with every reason it cannot be, one a line, in the run's
// language: a bad URL or prefix, a password or CA file that cannot be read, a certificate
// without its key, TLS files for mqtt://, a keepalive out of range.
std::optional<CheckedMqttConfig> CheckMqttConfig(const MqttConfig& config,
                                                 std::vector<std::string>* reasons);

}  // namespace k5861::mqtt
