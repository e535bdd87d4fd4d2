/*
 * Sends a cut number as two request bytes, low byte first, and picks the number out of a reply.
 */
#include "service/cuts.h"

#include "link/commands.h"
#include "link/frame.h"

namespace k5861::service {

void RecordCut(Link& link, std::uint16_t number) {
  // 300 goes as d0 = 44, d1 = 1.
  link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(number & 0xFFu);
  link.RequestFrame[kReqD1] = static_cast<std::uint8_t>(number >> 8);
  link.SendCommand(kRecordCutAddress, kCmdRecordCut);  // never confirmed
}

std::uint8_t CutNumberOf(const ReplyBytes& reply) { return reply[kRepStatusLow]; }

}  // namespace k5861::service
