/*
 * Moves the text one position per request. WireText alone settles the bytes, both for the write
 * and for UserTextAsWritten, whose result can therefore be compared with what ReadUserText
 * returns.
 */
#include "service/user_text.h"

#include <string>

#include "link/commands.h"
#include "link/cp866.h"
#include "link/kinds.h"

namespace k5861::service {
namespace {

// The 32 bytes WriteUserText sends for `utf8`.
std::string WireText(std::string_view utf8) {
  // A full 32 spaces make even an empty text long enough. The cut follows the conversion because
  // it counts CP866 bytes: a Cyrillic letter takes two bytes in UTF-8 and one here.
  const std::string padded = std::string(utf8) + std::string(kUserTextLength, ' ');
  return Utf8ToCp866(padded).substr(0, kUserTextLength);
}

}  // namespace

void WriteUserText(Link& link, std::uint8_t address, std::string_view utf8,
                   OperationControl& control) {
  const std::string oem = WireText(utf8);
  for (int position = 0; position < kUserTextLength; ++position) {
    link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(position);
    link.RequestFrame[kReqD1] = static_cast<std::uint8_t>(oem[static_cast<std::size_t>(position)]);
    link.SendCommand(address, kCmdWriteTextChar);
    control.Progress(position + 1, kUserTextLength);
  }
}

std::string UserTextAsWritten(std::string_view utf8) { return UserTextOf(WireText(utf8)); }

std::optional<std::string> ReadUserText(Link& link, std::uint8_t address,
                                        std::vector<int>* missing) {
  std::string oem;
  bool whole = true;
  for (int position = 0; position < kUserTextLength; ++position) {
    const std::uint8_t command = PrepareUserTextRequest(link.RequestFrame, position);
    if (link.Transact(address, command)) {
      oem += UserTextCharacter(link.ReplyFrame);
    } else {
      // The loop goes on after a gap, so one call finds all the unanswered positions; they are
      // appended to what `missing` already holds.
      oem += '?';
      whole = false;
      if (missing != nullptr) missing->push_back(position);
    }
  }
  if (!whole) return std::nullopt;
  return UserTextOf(oem);
}

}  // namespace k5861::service
