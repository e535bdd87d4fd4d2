#include "service/user_text.h"

#include <string>

#include "link/commands.h"
#include "link/cp866.h"
#include "link/frame.h"
#include "link/kinds.h"

namespace k5861::service {

void WriteUserText(Link& link, std::uint8_t address, std::string_view utf8,
                   OperationControl& control) {
  const std::string padded = std::string(utf8) + std::string(kUserTextLength, ' ');
  const std::string oem = Utf8ToCp866(padded);
  for (int position = 0; position < kUserTextLength; ++position) {
    link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(position);
    link.RequestFrame[kReqD1] = static_cast<std::uint8_t>(oem[static_cast<std::size_t>(position)]);
    link.SendCommand(address, kCmdWriteTextChar);
    control.Progress(position + 1, kUserTextLength);
  }
}

}  // namespace k5861::service
