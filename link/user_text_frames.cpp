#include "link/user_text_frames.h"

#include "link/commands.h"
#include "link/cp866.h"

namespace k5861 {

std::uint8_t PrepareUserTextRequest(RequestBytes& request, int position) {
  request[kReqD0] = static_cast<std::uint8_t>(position & 0xFF);
  return kCmdReadInfo;
}

char UserTextCharacter(const ReplyBytes& reply) {
  return static_cast<char>(reply[kRepMantissaLow]);
}

std::string UserTextOf(std::string_view oem) { return Cp866ToUtf8(oem); }

}  // namespace k5861
