/*
 * Builds the request for one user-text character, takes the character from the reply, and converts
 * or trims text.
 */
#include "link/user_text_frames.h"

#include "link/commands.h"
#include "link/cp866.h"

namespace k5861 {

std::uint8_t PrepareUserTextRequest(RequestBytes& request, int position) {
  // Only the low byte is sent: 256 would go out as 0.
  request[kReqD0] = static_cast<std::uint8_t>(position & 0xFF);
  return kCmdReadInfo;
}

char UserTextCharacter(const ReplyBytes& reply) {
  return static_cast<char>(reply[kRepMantissaLow]);
}

std::string UserTextOf(std::string_view oem) { return Cp866ToUtf8(oem); }

std::string UserTextWithoutPadding(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  // For "AB" plus padding, last is 1 and two characters stay; leading spaces are kept.
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace k5861
