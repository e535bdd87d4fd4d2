/*
 * Asks Windows for the computer's name; a failure gives an empty string.
 */
#include <windows.h>

#include "mqtt/host_name.h"

namespace k5861::mqtt {

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the buffer's size and comes back as the name's length without its NUL.
  DWORD size = sizeof name;
  if (!::GetComputerNameA(name, &size)) return {};
  return std::string(name, size);
}

}  // namespace k5861::mqtt
