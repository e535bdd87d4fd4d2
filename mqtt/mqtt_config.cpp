/*
 * Turns the settings of the MQTT output into a checked set that a connection can be built from, or
 * into reasons against them. CheckMqttConfig drives the rest: it fills in the client id, takes the
 * broker's URL apart, checks prefixes and keepalive, then opens the files named. Its checks add to
 * one shared list and go on, so one start can show several faults together, while ParseBrokerUrl
 * stops at its first. A config comes back when the list has not grown.
 */
#include "mqtt/mqtt_config.h"

#include <cerrno>
#include <charconv>
#include <fstream>

#include "link/file_error.h"
#include "link/texts.h"
#include "mqtt/host_name.h"

namespace k5861::mqtt {
namespace {

// Stores the reason when the caller wants one. ParseBrokerUrl ignores the false and returns its
// own empty optional.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// A topic prefix: one or more levels, none empty, without the wildcards + and # and without
// the leading $ that brokers keep for their own topics.
bool CheckPrefix(std::string_view key, std::string_view prefix, std::vector<std::string>* reasons) {
  // The first test that matches gives the one reason. The test for an empty prefix has to stay
  // first, because front() and back() need a character.
  std::string why;
  if (prefix.empty())
    why = SayText("it is empty");
  else if (prefix.find_first_of("+#") != std::string_view::npos)
    why = SayText("MQTT's wildcards + and # cannot stand in a topic");
  else if (prefix.front() == '$')
    why = SayText("a topic beginning with $ is the broker's");
  else if (prefix.front() == '/' || prefix.back() == '/' ||
           prefix.find("//") != std::string_view::npos)
    why = SayText("a level of the topic is empty");
  else if (prefix.find('\0') != std::string_view::npos)
    why = SayText("it holds a NUL character");
  if (why.empty()) return true;
  reasons->push_back(std::string(key) + ": " + why);
  return false;
}

// Opens `path` for reading; the reason when it cannot.
std::optional<std::string> Unreadable(const std::string& path) {
  // Cleared so that the reason below does not come from an earlier call.
  errno = 0;
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return path + ": " + FileErrorReason(errno);
  return std::nullopt;
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string* error) {
  BrokerAddress address;
  if (url.starts_with("mqtt://")) {
    url.remove_prefix(7);
  } else if (url.starts_with("mqtts://")) {
    url.remove_prefix(8);
    address.tls = true;
    address.port = kMqttsPort;
  } else {
    Fail(error, SayText("the broker is named mqtt://host[:port] or mqtts://host[:port]"));
    return std::nullopt;
  }
  // Tested before the host is split off; otherwise "user:word@host" would be cut at its first
  // colon and refused with a misleading reason about the port.
  if (url.find_first_of("@") != std::string_view::npos) {
    Fail(error, SayText("the broker's address holds no user or password (give username and "
                        "password_file)"));
    return std::nullopt;
  }
  // Kept beside portText to tell "host:" from "host": both have an empty port text, but the first
  // is refused and the second takes the scheme's default.
  std::string_view portText;
  bool hasPort = false;
  if (url.starts_with("[")) {
    const std::size_t close = url.find(']');
    if (close == std::string_view::npos) {
      Fail(error, SayText("an IPv6 address without its closing ]"));
      return std::nullopt;
    }
    // The host lies between index 1 and the bracket: in "[::1]" close is 4, so three characters
    // are taken.
    address.host = std::string(url.substr(1, close - 1));
    url.remove_prefix(close + 1);
    if (!url.empty()) {
      if (url.front() != ':') {
        Fail(error, SayText("nothing but :port may follow the broker's host"));
        return std::nullopt;
      }
      portText = url.substr(1);
      hasPort = true;
    }
    // Looks at the characters, not at the form of the address. A zone such as %eth0 is refused
    // here.
    if (address.host.empty() ||
        address.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
      Fail(error, SayText("%1 is no IPv6 address", {address.host}));
      return std::nullopt;
    }
  } else {
    // The first colon ends the host, so an IPv6 address needs its brackets: "fe80::1" without them
    // gives the host "fe80" and the port text ":1", which is refused below.
    const std::size_t colon = url.find(':');
    address.host = std::string(url.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = url.substr(colon + 1);
      hasPort = true;
    }
    // Catches "host/path". In "host:1883/path" the host is clean of these characters, and the
    // port's check refuses it instead.
    if (address.host.find_first_of("/?#[] \t") != std::string::npos) {
      Fail(error, SayText("nothing but :port may follow the broker's host"));
      return std::nullopt;
    }
  }
  if (address.host.empty()) {
    Fail(error, SayText("the broker's host is missing"));
    return std::nullopt;
  }
  if (hasPort) {
    int port = 0;
    // from_chars stops at the first character it cannot use, so `end` must reach the end of the
    // text: "1883x" stops early, "-1" parses but fails the range, and a number too big for int
    // sets ec.
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        port < 1 || port > 65535) {
      Fail(error, SayText("%1 is no port (1..65535)", {portText}));
      return std::nullopt;
    }
    address.port = port;
  }
  return address;
}

// Characters outside the set are dropped, not replaced: the host "plant.1" gives "k5861-plant1".
std::string DefaultClientId() {
  std::string name;
  for (const char c : HostName())
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_')
      name += c;
  return name.empty() ? std::string("k5861") : "k5861-" + name;
}

std::optional<CheckedMqttConfig> CheckMqttConfig(const MqttConfig& config,
                                                 std::vector<std::string>* reasons) {
  // Takes the reasons when the caller passes no list, so that the checks below need no null test.
  std::vector<std::string> own;
  if (reasons == nullptr) reasons = &own;
  // The caller's list may hold entries already; growth from here on, not a filled list, is what
  // refuses the config.
  const std::size_t before = reasons->size();
  CheckedMqttConfig checked;
  checked.config = config;
  if (checked.config.clientId.empty()) checked.config.clientId = DefaultClientId();

  std::string error;
  if (const auto broker = ParseBrokerUrl(config.broker, &error))
    checked.broker = *broker;
  else
    reasons->push_back("broker: " + error);
  CheckPrefix("topic_prefix", config.topicPrefix, reasons);
  if (!config.discoveryPrefix.empty())
    CheckPrefix("discovery_prefix", config.discoveryPrefix, reasons);
  if (config.keepalive < kMinKeepalive || config.keepalive > kMaxKeepalive)
    reasons->push_back("keepalive: " +
                       SayText("%1 is outside %2..%3",
                               {std::to_string(config.keepalive), std::to_string(kMinKeepalive),
                                std::to_string(kMaxKeepalive)}));

  if (!config.passwordFile.empty()) {
    if (config.username.empty())
      reasons->push_back("password_file: " + SayText("a password needs a username"));
    errno = 0;
    // Only the first line counts, and spaces in it belong to the password.
    std::ifstream in(PathFromUtf8(config.passwordFile), std::ios::binary);
    std::string line;
    if (in) std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file written on Windows
    // An empty file fails getline too, but with eof set, so it falls to the next branch as an
    // empty password. A file that did not open has no eof and is reported with the system's
    // reason.
    if (!in && !in.eof()) {
      reasons->push_back("password_file: " + config.passwordFile + ": " + FileErrorReason(errno));
    } else if (line.empty()) {
      reasons->push_back("password_file: " + config.passwordFile + ": " +
                         SayText("its first line, the password, is empty"));
    } else {
      checked.password = line;
    }
  }

  const bool tls = checked.broker.tls;
  const std::pair<const char*, const std::string*> files[] = {
      {"ca_file", &config.caFile}, {"cert_file", &config.certFile}, {"key_file", &config.keyFile}};
  // A path left empty is not an error. For an mqtts broker the files are merely opened here; what
  // they contain is not looked at.
  for (const auto& [key, path] : files) {
    if (path->empty()) continue;
    if (!tls)
      reasons->push_back(std::string(key) + ": " +
                         SayText("TLS files belong to an mqtts:// broker"));
    else if (const auto why = Unreadable(*path))
      reasons->push_back(std::string(key) + ": " + *why);
  }
  // libmosquitto takes a client certificate only beside a CA file of its own.
  if (tls && !config.certFile.empty() && config.caFile.empty())
    reasons->push_back("cert_file: " + SayText("a client certificate needs ca_file too"));
  // The two differ when exactly one of the pair is given.
  if (config.certFile.empty() != config.keyFile.empty())
    reasons->push_back(config.certFile.empty()
                           ? "key_file: " + SayText("a key without its certificate (cert_file)")
                           : "cert_file: " + SayText("a certificate without its key (key_file)"));
  if (reasons->size() != before) return std::nullopt;
  return checked;
}

}  // namespace k5861::mqtt
