// Identification of the instrument at an address, and the search of the line for one that does
// not answer where it was expected.
#pragma once

#include <cstdint>
#include <optional>

#include "link/exchange.h"
#include "service/operation.h"

namespace k5861::service {

// The addresses of the line, searched in this order.
inline constexpr int kFirstAddress = 0;
inline constexpr int kLastAddress = 255;

struct Identity {
  std::uint8_t kind = 0;     // reply byte 6: the kind letter
  std::uint8_t version = 0;  // reply byte 7: the firmware version
};

// The identity in an identification reply.
Identity IdentityOf(const ReplyBytes& reply);

// One identification exchange (0x9E with d0 = 0) with `address`. True when it was answered;
// the reply is then in link.ReplyFrame (IdentityOf reads it).
bool Identify(Link& link, std::uint8_t address);

struct SearchResult {
  std::optional<std::uint8_t> address;  // the first address that answered
  bool stopped = false;                 // the caller stopped the search first
};

// Identifies address after address from `first` to `last` until one answers. Before each
// attempt Progress(address, last) is told; after each unanswered one StopRequested() is asked.
SearchResult SearchLine(Link& link, OperationControl& control, int first = kFirstAddress,
                        int last = kLastAddress);

}  // namespace k5861::service
