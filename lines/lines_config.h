// What the exporter (and the Modbus gateway) is told to watch: lines, each a port at one rate
// with its instruments; from the common options of k5861-cli or from a configuration file.
//
// The file is TOML:
//
//   listen = "127.0.0.1:9105"        # optional: where the exporter serves /metrics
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

struct InstrumentConfig {
  std::uint8_t address = 0;
  // Empty: none. Else 1..kMaxInstrumentNameLength characters (UTF-8) with no control character
  // and no space at either end, unique in the file; carried as the instrument's label.
  std::string name;
};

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

struct LinesConfig {
  std::optional<std::string> listen;  // the exporter's HOST:PORT
  std::vector<LineConfig> lines;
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
