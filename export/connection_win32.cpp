/*
 * The Winsock calls behind one accepted connection. Receive and write make one wait and one call
 * each, with no retry loop: a failed call goes back to the caller at once.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "export/connection.h"
#include "export/connection_platform.h"

namespace k5861::exporter {

namespace platform {

Readiness PollSocket(socket_t connection, bool write, int timeoutMs) {
  WSAPOLLFD entry{connection, static_cast<SHORT>(write ? POLLOUT : POLLIN), 0};
  const int ready = WSAPoll(&entry, 1, static_cast<INT>(timeoutMs));
  if (ready > 0) return Readiness::kReady;
  return ready == 0 ? Readiness::kNotYet : Readiness::kFailed;
}

std::string ResolverError(int status) { return gai_strerrorA(status); }

}  // namespace platform

ssize_t DeadlineStream::Receive(char* ptr, size_t size) {
  if (!WaitFor(false)) return -1;
  // Winsock takes the length as an int, hence the cast from size_t.
  return ::recv(socket_, ptr, static_cast<int>(size), 0);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  if (!WaitFor(true)) return -1;
  return ::send(socket_, ptr, static_cast<int>(size), 0);
}

void CloseConnection(socket_t connection) {
  ::shutdown(connection, SD_BOTH);
  ::closesocket(connection);
}

void RefuseConnection(socket_t connection) {
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  // Winsock's send has no flag for a single non-blocking call, so the whole socket is switched; it
  // is closed right afterwards.
  u_long nonBlocking = 1;
  ioctlsocket(connection, FIONBIO, &nonBlocking);
  ::send(connection, kBusy, sizeof kBusy - 1, 0);
  CloseConnection(connection);
}

void ListenSocketOptions(socket_t listener) {
  const BOOL yes = TRUE;
  // On Windows SO_REUSEADDR would let a second socket bind a port already in use; the exclusive
  // option prevents that.
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof yes);
}

}  // namespace k5861::exporter
