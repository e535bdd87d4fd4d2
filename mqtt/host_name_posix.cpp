/*
 * Asks the system for its host name; a failure gives an empty string.
 */
#include <unistd.h>

#include "mqtt/host_name.h"

namespace k5861::mqtt {

std::string HostName() {
  // The zeroed last byte, kept out of the call, ends even a cut name.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace k5861::mqtt
