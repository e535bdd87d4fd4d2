// This computer's name, for the default MQTT client id; empty when the system gives none.
#pragma once

#include <string>

namespace k5861::mqtt {

std::string HostName();

}  // namespace k5861::mqtt
