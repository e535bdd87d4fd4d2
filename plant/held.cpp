/*
 * Reads an instrument through single request-and-reply exchanges and derives from the poll items
 * which settings its kind keeps. The order of SettingSlots ties the parts together: ReadHeld
 * stores values in it, and callers find a value by its slot's position. The identification has to
 * come first because its kind selects the slots. A failed setting or character is noted and
 * reading goes on, while a lost port or a stop request ends it.
 */
#include "plant/held.h"

#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "link/user_text_frames.h"
#include "readings/csv.h"
#include "readings/cycle_record.h"

namespace k5861::plant {
namespace {

// The settings write's field of a poll item that reads a stored value.
std::optional<service::SettingField> FieldOf(Field field) {
  switch (field) {
    case Field::Ki:
      return service::SettingField::Kt;
    case Field::Ku:
      return service::SettingField::Kn;
    case Field::Min:
      return service::SettingField::Min;
    case Field::Max:
      return service::SettingField::Max;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<SettingSlot> SettingSlots(std::uint8_t letter) {
  std::vector<SettingSlot> slots;
  for (const auto group : {RatioItems(letter), SetpointItems(letter)})
    for (const PollItem& item : group)
      if (const auto field = FieldOf(item.field))
        slots.push_back({FileColumnName(ColumnName(item)), *field, item.command});
  return slots;
}

const SettingSlot* FindSlot(const std::vector<SettingSlot>& slots, std::string_view name) {
  // The result points into `slots`, so it is valid only while that vector lives unchanged; callers
  // subtract data() from it to get the index.
  for (const SettingSlot& slot : slots)
    if (slot.name == name) return &slot;
  return nullptr;
}

bool Ask(Link& link, std::uint8_t address, std::uint8_t command) {
  return link.SendRequest(address, command) && link.ReadReply();
}

int HeldReadExchanges(std::uint8_t letter) {
  // A kind with 3 settings takes 1 + 3 + 32 = 36 exchanges.
  return 1 + static_cast<int>(SettingSlots(letter).size()) + kUserTextLength;
}

HeldRead ReadHeld(Link& link, std::uint8_t address, int baud, service::OperationControl& control) {
  HeldRead read;
  read.held.address = address;
  read.held.baud = baud;
  const auto lost = [&] {
    return link.PortLost() || link.LastReplyFailure() == ReplyFailure::PortLost;
  };
  // The identification exchange: 0x9E with d0 = 0 (the first text character comes with it).
  link.RequestFrame[kReqD0] = 0;
  if (!Ask(link, address, kCmdReadInfo)) {
    read.end = lost() ? ReadEnd::PortLost : ReadEnd::Silent;
    return read;
  }
  read.held.identity = service::IdentityOf(link.ReplyFrame);
  const std::vector<SettingSlot> slots = SettingSlots(read.held.identity.kind);
  const int total = HeldReadExchanges(read.held.identity.kind);
  int done = 1;
  control.Progress(done, total);
  const auto next = [&]() -> bool {
    if (lost()) {
      read.end = ReadEnd::PortLost;
      return false;
    }
    if (control.StopRequested()) {
      read.end = ReadEnd::Stopped;
      return false;
    }
    return true;
  };
  for (const SettingSlot& slot : slots) {
    if (!next()) return read;
    std::optional<double> value;
    if (Ask(link, address, slot.readCommand))
      value = DecodeValue(link.ReplyFrame);
    else
      read.missing.push_back(slot.name);
    // Pushed even when empty: skipping a failed setting would shift the later values onto the
    // wrong slots.
    read.held.settings.push_back(value);
    control.Progress(++done, total);
  }
  std::string oem;
  bool whole = true;
  for (int position = 0; position < kUserTextLength; ++position) {
    if (!next()) return read;
    const std::uint8_t command = PrepareUserTextRequest(link.RequestFrame, position);
    if (Ask(link, address, command)) {
      oem += UserTextCharacter(link.ReplyFrame);
    } else {
      // The placeholder never reaches the caller, since one failed character withholds the whole
      // text. The loop still runs on, so the progress count reaches its total.
      oem += '?';
      whole = false;
    }
    control.Progress(++done, total);
  }
  // `next` looks only before an exchange, so a port lost during the last one is caught here.
  if (lost()) {
    read.end = ReadEnd::PortLost;
    return read;
  }
  if (whole)
    read.held.text = UserTextOf(oem);
  else
    read.missing.push_back(std::string(kUserTextName));
  return read;
}

}  // namespace k5861::plant
