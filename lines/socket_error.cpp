#include "lines/socket_error.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <cstring>
#endif

#include "link/serial_error.h"

namespace k5861::lines {

#ifdef _WIN32

void ClearSocketError() { WSASetLastError(0); }

std::string SocketErrorText() {
  const int code = WSAGetLastError();
  // The system's message table holds the Winsock codes too; the link's text is that of
  // FormatMessage, in UTF-8.
  return code == 0 ? std::string() : SerialErrorFromSystem(code).text;
}

#else

void ClearSocketError() { errno = 0; }

std::string SocketErrorText() { return errno == 0 ? std::string() : std::strerror(errno); }

#endif

}  // namespace k5861::lines
