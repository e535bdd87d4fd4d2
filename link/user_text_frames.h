// The user text on the wire: the character at a position is read by 0x9E with the position in
// d0, and comes back in the reply's low mantissa byte, in code page 866.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/frame.h"

namespace k5861 {

// The request for the character at `position`: puts the position into d0 of `request` and
// returns the command to send (0x9E, the identification's command).
std::uint8_t PrepareUserTextRequest(RequestBytes& request, int position);

// The character (code page 866, any code, 0 included) a good reply to that request carries.
char UserTextCharacter(const ReplyBytes& reply);

// The text of the instrument's characters (code page 866) in UTF-8: up to the first zero byte.
std::string UserTextOf(std::string_view oem);

// The user text without the spaces that pad it to its 32 characters.
std::string UserTextWithoutPadding(std::string_view text);

}  // namespace k5861
