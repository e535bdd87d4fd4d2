// The user text: 32 characters in code page 866, written one unanswered request each and read
// one exchange of 0x9E each (the poll cycle reads it the same way, one half-exchange a tick).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange.h"
#include "link/frame.h"
#include "link/user_text_frames.h"
#include "service/operation.h"

namespace k5861::service {

// Writes `utf8`, padded with spaces and cut after kUserTextLength characters, to the instrument
// at `address`: position in d0, character in d1 (d2 as the previous request left it), the write
// pause after each. Progress(position + 1, kUserTextLength) after each character. The write is
// never stopped half way: a text cut short would stay in the instrument.
void WriteUserText(Link& link, std::uint8_t address, std::string_view utf8,
                   OperationControl& control = NoControl());

// What the instrument holds after WriteUserText(utf8): the text padded with spaces and cut after
// kUserTextLength characters, as ReadUserText gives it back.
std::string UserTextAsWritten(std::string_view utf8);

// The user text of the instrument at `address` through the open `link`: kUserTextLength
// exchanges of 0x9E, d0 = 0..31 (Transact: the window's messages are let through before each).
// The text in UTF-8, or none when a character was not answered; `missing` then gets the
// positions that were not.
std::optional<std::string> ReadUserText(Link& link, std::uint8_t address,
                                        std::vector<int>* missing = nullptr);

}  // namespace k5861::service
