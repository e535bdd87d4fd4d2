// The settings write: a new address, a new rate, setpoints and transformer ratios, each sent as
// one unanswered request with the pause after it, in the order the instruments need.
#pragma once

#include <cstdint>
#include <optional>

#include "link/exchange.h"
#include "service/operation.h"

namespace k5861::service {

// Where a session keeps the address and the rate its link uses: the window's boxes, a tool's
// options. The link's hooks read the rate from the same place.
class LineSettings {
 public:
  virtual ~LineSettings() = default;
  virtual std::uint8_t Address() const = 0;
  // The session talks to `address` from now on.
  virtual void SetAddress(std::uint8_t address) = 0;
  // The session's rate is kBaudRates[index] from now on; the next OpenPort uses it.
  virtual void SetBaudIndex(int index) = 0;
};

// The stored values the settings write can change.
enum class SettingField { Max, Min, Kt, Kn };

// What to change; an empty member is left as the instrument has it.
struct SettingsChange {
  std::optional<std::uint8_t> newAddress;  // sent even when it equals the present one
  std::optional<int> baudIndex;            // index into kBaudRates
  std::optional<double> max, min, kt, kn;
};

// The command that writes `field` to the kind `letter`; 0 when that kind has no such field (a
// value for it is not sent).
std::uint8_t SettingCommand(std::uint8_t letter, SettingField field);

// Writes `change` to the instrument of kind `letter` through the open `link`: the new address
// (at the old one; then the session moves to the new address and the port is reopened), the
// new rate (at the old rate; then the port is reopened at the new one), then the upper setpoint,
// the lower one, the current ratio and the voltage ratio. Nothing is sent to an unknown kind.
// Every value is checked first: the first one the wire cannot carry (out of range, or not zero
// yet sent as zero) is returned and nothing is sent at all. Progress(requests sent, requests in
// all) after each request; StopRequested() is asked before each step (a hand-over is one step:
// it is never left half done).
std::optional<SettingField> WriteSettings(Link& link, LineSettings& line, std::uint8_t letter,
                                          const SettingsChange& change,
                                          OperationControl& control = NoControl());

}  // namespace k5861::service
