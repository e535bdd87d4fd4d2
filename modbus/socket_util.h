// The few socket operations the gateway needs beyond libmodbus, one file per platform
// (socket_posix.cpp, socket_win32.cpp). Sockets are the ints libmodbus hands out.
#pragma once

#include <chrono>
#include <optional>

#include "modbus/allow_list.h"

namespace k5861::modbus {

// 1 when `socket` has bytes to read (or its peer closed it), 0 after `wait`, -1 on an error.
int WaitReadable(int socket, std::chrono::milliseconds wait);
// A send that cannot go on for `timeout` fails, so a client that reads nothing cannot hold the
// connection's thread for ever.
void SetSendTimeout(int socket, std::chrono::milliseconds timeout);
// The local port `socket` is bound to; 0 when it cannot be told.
int LocalPort(int socket);
// The address of the client at the other end of `socket`; nullopt when it cannot be told.
std::optional<IpAddress> PeerAddress(int socket);
// Closes a socket libmodbus does not own.
void CloseSocket(int socket);

}  // namespace k5861::modbus
