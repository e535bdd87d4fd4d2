// The user text write: 32 characters in code page 866, one unanswered request each.
#pragma once

#include <cstdint>
#include <string_view>

#include "link/exchange.h"
#include "service/operation.h"

namespace k5861::service {

// Writes `utf8`, padded with spaces and cut after kUserTextLength characters, to the instrument
// at `address`: position in d0, character in d1 (d2 as the previous request left it), the write
// pause after each. Progress(position + 1, kUserTextLength) after each character. The write is
// never stopped half way: a text cut short would stay in the instrument.
void WriteUserText(Link& link, std::uint8_t address, std::string_view utf8,
                   OperationControl& control = NoControl());

}  // namespace k5861::service
