// What an instrument holds, read from the line: its identity, its stored settings and its user
// text, each through the exchange the fast poll makes (the request, its reply read as soon as the
// tenth byte is in). No live reading is asked for, and nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange.h"
#include "service/identify.h"
#include "service/operation.h"
#include "service/settings_write.h"

namespace k5861::plant {

// A stored setting of a kind: its name in a line file (the readings log's column), the field the
// settings write takes, and the command that reads it.
struct SettingSlot {
  std::string name;  // "Kt", "Imin", "Pmax"
  service::SettingField field = service::SettingField::Max;
  std::uint8_t readCommand = 0;  // 0x91..0x93
};

// The settings kind `letter` keeps, in poll order (ratios, then setpoints); empty for a kind this
// program does not know.
std::vector<SettingSlot> SettingSlots(std::uint8_t letter);

// The slot of `name` among the kind's, or nullptr.
const SettingSlot* FindSlot(const std::vector<SettingSlot>& slots, std::string_view name);

// One exchange as the fast poll makes it: the request, then its reply read at once (the port's
// time-outs bound the read). True for a good reply, which is then in link.ReplyFrame.
bool Ask(Link& link, std::uint8_t address, std::uint8_t command);

struct Held {
  std::uint8_t address = 0;
  int baud = 0;
  service::Identity identity;
  // One per SettingSlots(identity.kind), in that order; none where the exchange failed.
  std::vector<std::optional<double>> settings;
  // The 32 stored characters (UTF-8, the padding included); none when one was not answered.
  std::optional<std::string> text;
};

// How a read ended.
enum class ReadEnd {
  Done,      // identified; `missing` names whatever else did not answer
  Silent,    // the identification was not answered
  PortLost,  // the port failed on the way
  Stopped,   // the caller stopped it between two exchanges
};

struct HeldRead {
  ReadEnd end = ReadEnd::Done;
  Held held;
  // The setting names and "text" whose exchanges failed (an instrument of an unknown kind has no
  // settings to read).
  std::vector<std::string> missing;
};

// The exchanges ReadHeld makes for kind `letter`: the identification, one a setting, one a text
// character.
int HeldReadExchanges(std::uint8_t letter);

// Reads what the instrument at `address` holds through the open `link`, which runs at `baud`.
// Progress(exchanges done, exchanges in all) after each; StopRequested() between them.
HeldRead ReadHeld(Link& link, std::uint8_t address, int baud,
                  service::OperationControl& control = service::NoControl());

}  // namespace k5861::plant
