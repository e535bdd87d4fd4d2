// The cut record: every instrument of the line stores its readings under a number. The read of
// the stored readings is the poll group walk with the cut offset (polling/poll_steps.h).
#pragma once

#include <cstdint>

#include "link/exchange.h"

namespace k5861::service {

// Sends the cut trigger with `number` (d0 low byte, d1 high byte) to address 250, which every
// instrument takes; nothing answers it. The write pause follows.
void RecordCut(Link& link, std::uint16_t number);

// The cut number in a reply to a cut read (reply byte 3).
std::uint8_t CutNumberOf(const ReplyBytes& reply);

}  // namespace k5861::service
