/*
 * Reopens the session's link at the rate an index picks.
 */
#include "cli/session_rate.h"

#include "link/baud.h"

namespace k5861::cli {

void SessionRate::SetBaudIndex(int index) {
  session_.OpenLink(kBaudRates[static_cast<std::size_t>(index)]);
}

}  // namespace k5861::cli
