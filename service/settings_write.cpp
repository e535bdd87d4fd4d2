/*
 * Checks a whole change before any of it goes out, then sends it as separate requests over the
 * open link. The session's address and rate move along with the instrument's, so each later
 * request goes to the new address at the new rate. One list of four values drives the check, the
 * step count and the sending, each time by the same two conditions: a value is given and
 * SettingCommand has a command for it.
 */
#include "service/settings_write.h"

#include <array>

#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"

namespace k5861::service {

std::uint8_t SettingCommand(std::uint8_t letter, SettingField field) {
  const KindInfo* kind = FindKind(letter);
  if (kind == nullptr) return 0;
  switch (field) {
    case SettingField::Max:
      return kind->settings.max;
    case SettingField::Min:
      return kind->settings.min;
    case SettingField::Kt:
      return kind->settings.kt;
    case SettingField::Kn:
      return kind->settings.kn;
  }
  return 0;
}

// An empty result covers a finished write, a stop and an unknown kind alike; only a refused value
// is named.
std::optional<SettingField> WriteSettings(Link& link, LineSettings& line, std::uint8_t letter,
                                          const SettingsChange& change, OperationControl& control) {
  if (FindKind(letter) == nullptr) return std::nullopt;
  struct ValueWrite {
    SettingField field;
    const std::optional<double>& value;
  };
  const std::array<ValueWrite, 4> values{{{SettingField::Max, change.max},
                                          {SettingField::Min, change.min},
                                          {SettingField::Kt, change.kt},
                                          {SettingField::Kn, change.kn}}};
  for (const ValueWrite& write : values)
    if (write.value && SettingCommand(letter, write.field) != kNoCommand &&
        CheckValueToSend(*write.value) != SendRefusal::None)
      return write.field;

  // A value the kind has no command for is not counted: a new address, a max and a kt the kind
  // lacks make 2 steps, so the last Progress is 2 of 2.
  int total = (change.newAddress ? 1 : 0) + (change.baudIndex ? 1 : 0);
  for (const ValueWrite& write : values)
    if (write.value && SettingCommand(letter, write.field) != kNoCommand) ++total;
  int sent = 0;
  const auto stepDone = [&] { control.Progress(++sent, total); };

  if (change.newAddress) {
    if (control.StopRequested()) return std::nullopt;
    link.RequestFrame[kReqD0] = *change.newAddress;
    link.SendCommand(line.Address(), kCmdWriteAddress);  // still the old address
    line.SetAddress(*change.newAddress);
    link.ClosePort();
    link.OpenPort();
    stepDone();
  }
  if (change.baudIndex) {
    // A stop here leaves a new address already in force; nothing sent is undone.
    if (control.StopRequested()) return std::nullopt;
    link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(*change.baudIndex);
    link.SendCommand(line.Address(), kCmdWriteBaudRate);  // still the old rate
    link.ClosePort();
    line.SetBaudIndex(*change.baudIndex);
    link.OpenPort();  // now at the new rate
    stepDone();
  }
  for (const ValueWrite& write : values) {
    const std::uint8_t command = SettingCommand(letter, write.field);
    if (!write.value || command == kNoCommand) continue;
    if (control.StopRequested()) return std::nullopt;
    EncodeValue(*write.value, link.RequestFrame);
    link.SendCommand(line.Address(), command);
    stepDone();
  }
  return std::nullopt;
}

}  // namespace k5861::service
