/*
 * Asks one address for its identity, or walks a range until an address answers.
 */
#include "service/identify.h"

#include "link/commands.h"
#include "link/frame.h"

namespace k5861::service {

Identity IdentityOf(const ReplyBytes& reply) {
  return Identity{reply[kRepMantissaHigh], reply[kRepExponent]};
}

bool Identify(Link& link, std::uint8_t address) {
  link.RequestFrame[kReqD0] = 0;
  return link.Transact(address, kCmdReadInfo);
}

SearchResult SearchLine(Link& link, OperationControl& control, int first, int last) {
  SearchResult result;
  // An int counter: a byte would wrap from 255 to 0 and never pass a `last` of 255.
  for (int address = first; address <= last; ++address) {
    control.Progress(address, last);
    if (Identify(link, static_cast<std::uint8_t>(address))) {
      result.address = static_cast<std::uint8_t>(address);
      return result;
    }
    // Asked after the exchange, so an answer wins over a stop.
    if (control.StopRequested()) {
      result.stopped = true;
      return result;
    }
  }
  return result;
}

}  // namespace k5861::service
