// The reason of a failed socket call in the system's words, for the servers that listen (the
// exporter's HTTP server, the Modbus gateway). Winsock keeps its error apart from errno: a reason
// read from errno on Windows belongs to another call, or says "No error".
#pragma once

#include <string>

namespace k5861::lines {

// Forgets this thread's last socket error, so that a failed call of a library that noted none
// shows as none and not as an older call's.
void ClearSocketError();

// The system's text of this thread's last socket error (errno on POSIX, WSAGetLastError() on
// Windows, in UTF-8); empty when none is noted.
std::string SocketErrorText();

}  // namespace k5861::lines
