// What the exporter (and the Modbus gateway) is told to watch: lines, each a port at one rate
// with its instruments; from the common options of k5861-cli or from a configuration file.
//
// The file is TOML:
//
//   listen = "127.0.0.1:9105"        # optional: where the exporter serves /metrics
//
//   [prometheus]                     # the outputs of `serve` (each table present is served;
//   listen = "127.0.0.1:9105"        # export and modbus take their listen from theirs)
//   web_config = "web.yml"           # TLS and basic auth, the exporters' web configuration
//   [modbus]
//   listen = "127.0.0.1:1502"
//   allow = ["10.1.0.0/16", "127.0.0.1"]
//   max_connections = 32
//   idle_timeout = 60
//   [mqtt]
//   broker = "mqtts://broker.plant:8883"
//   topic_prefix = "k5861"
//   discovery_prefix = "homeassistant"
//   client_id = "k5861-hall"
//   username = "k5861"
//   password_file = "mqtt.pass"      # the password, never in this file
//   ca_file = "ca.pem"               # and cert_file, key_file for a client certificate
//   keepalive = 30
//
//   [[line]]
//   name = "hall-1"                  # optional; the port when left out
//   port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
//   baud = 19200                     # one of the nine rates; default 2400
//   addresses = [3, 40, 200]         # or "all": what a scan at the rate finds; an instrument
//                                    # may be named: [3, { address = 40, name = "boiler" }]
//   fast = false                     # true: each exchange back to back (default: paced)
//   unit_offset = 0                  # optional: added to an address for the Modbus unit id
//   settings_every = 60              # seconds between reads of the setpoints and ratios
//   text_every = 600                 # seconds between reads of the user text
//
//   [[line.instrument]]              # an instrument with what it holds (a line file)
//   address = 7
//   baud = 9600                      # only when it differs from the line's
//   from = 12                        # apply: the address it answers at now (a move)
//   kind = "U"                       # facts: kind, model, firmware
//   model = "MV5861/TV5861"
//   firmware = 3
//   text = "Щит 7, ввод Б"           # the user text, without its padding
//   Kn = 60.0                        # the stored settings under the readings log's names
//   Umin = 180.0
//   Umax = 250.0
//   name = "boiler"
//
// `listen` belongs to the file, not to a line: one in a line table is refused.
// Every error names the file, the line in it and the key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "polling/monitoring_cycle.h"

namespace k5861::lines {

// The longest instrument name, in characters.
inline constexpr std::size_t kMaxInstrumentNameLength = 40;

// A stored setting of an instrument table: its name as the readings log's column has it ("Kt",
// "Imin", "Pmax") and its value as the file gives it.
struct HeldSetting {
  std::string name;
  double value = 0;
};

struct InstrumentConfig {
  std::uint8_t address = 0;
  // Empty: none. Else 1..kMaxInstrumentNameLength characters (UTF-8) with no control character
  // and no space at either end, unique in the file; carried as the instrument's label.
  std::string name{};

  // What an [[line.instrument]] table says the instrument holds; each one left out is not
  // known (an address list's items say none of it).
  std::optional<int> baud{};            // its rate when it differs from the line's
  std::optional<std::uint8_t> from{};   // apply: where it answers now, to be moved to `address`
  std::optional<std::uint8_t> kind{};   // the kind letter: 'I', 'U', 'F', 'P', 'Q'
  std::optional<std::string> model{};   // the kind's model names, "MN5861/TN5861"
  std::optional<int> firmware{};        // 0..255
  std::optional<std::string> text{};    // UTF-8, at most 32 characters of code page 866
  std::vector<HeldSetting> settings{};  // each name once, in the order of their names
  int fileLine = 0;                     // where its table starts in the file (0: not a table)
};

// The setting names a line file takes for kind `letter` (the kind's ratio and setpoint columns
// of the readings log, "Kn", "Kt", "Pmax"); every kind's when the letter is no known kind.
std::vector<std::string> HeldSettingNames(std::uint8_t letter);

struct LineConfig {
  std::string name;  // empty: the port
  std::string port;  // a device path (or COMn); a /dev/serial/by-id name follows its adapter
  int baud = 2400;
  // "all": the addresses a scan from scanFirst to scanLast at the rate finds at start, re-checked
  // now and then; otherwise exactly `instruments`, in this order.
  bool allAddresses = false;
  int scanFirst = 0;
  int scanLast = 255;
  std::vector<InstrumentConfig> instruments;
  bool fast = false;
  int unitOffset = 0;
  // What a cycle reads: the monitoring cycle with the file's (or the defaults') intervals; the
  // command line may make it the designed one.
  CyclePlan cycle = CyclePlan::Monitoring(std::chrono::seconds(60), std::chrono::minutes(10));

  // The name shown for the line: `name`, or the port when it has none.
  const std::string& DisplayName() const { return name.empty() ? port : name; }
};

// The outputs a file enables for `serve` (each table present is one output served), and the
// listening addresses `export` and `modbus` take from it. The paths are as given, made absolute
// against the file's folder when relative.
struct PrometheusOutputConfig {       // [prometheus]
  std::optional<std::string> listen;  // HOST:PORT, unchecked; default 127.0.0.1:9105
  std::string webConfig;              // web_config: TLS and basic auth; empty: none
};
struct ModbusOutputConfig {           // [modbus]
  std::optional<std::string> listen;  // HOST:PORT, unchecked; default 127.0.0.1:1502
  std::vector<std::string> allow;     // networks in CIDR form, unchecked; empty: everyone
  std::optional<int> maxConnections;  // max_connections
  std::optional<double> idleTimeout;  // idle_timeout, seconds
};
struct MqttOutputConfig {                  // [mqtt]
  std::string broker;                      // mqtt://HOST[:PORT] or mqtts://HOST[:PORT], unchecked
  std::optional<std::string> topicPrefix;  // topic_prefix
  std::optional<std::string> discoveryPrefix;  // discovery_prefix; "" turns discovery off
  std::string clientId;                        // client_id
  std::string username;
  std::string passwordFile;  // password_file: the password never stands in this file
  std::string caFile;        // ca_file, cert_file, key_file: mqtts
  std::string certFile;
  std::string keyFile;
  std::optional<int> keepalive;  // seconds
};

struct LinesConfig {
  std::optional<std::string> listen;  // the exporter's HOST:PORT
  std::vector<LineConfig> lines;
  std::optional<PrometheusOutputConfig> prometheus;
  std::optional<ModbusOutputConfig> modbus;
  std::optional<MqttOutputConfig> mqtt;
};

// The addresses of "--address 3,40,200" or "all".
struct AddressSelection {
  bool all = false;
  std::vector<std::uint8_t> addresses;  // in the order given, no address twice
};

// Parses an address list: "all", or whole numbers 0..255 separated by commas. nullopt, with the
// reason in `error`, for anything else (an empty item, a number out of range, one given twice).
std::optional<AddressSelection> ParseAddressList(const std::string& text, std::string* error);

// Why `name` cannot name an instrument (its length, a character); empty when it can.
std::string InstrumentNameError(const std::string& name);

// Parses the configuration `text` read from `path` (the path only names it in messages).
// nullopt, with "PATH:LINE: key: reason" in `error`, when it is no valid configuration.
std::optional<LinesConfig> ParseLinesConfig(const std::string& text, const std::string& path,
                                            std::string* error);

// The longest interval the file's settings_every and text_every take, in seconds (a year).
inline constexpr double kMaxEverySeconds = 366.0 * 24 * 3600;

// Reads and parses the file at `path`; a file that cannot be read is an error too.
std::optional<LinesConfig> LoadLinesConfig(const std::string& path, std::string* error);

}  // namespace k5861::lines
