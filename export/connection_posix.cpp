/*
 * The POSIX calls behind one accepted connection. Receive and write both wait in WaitFor before
 * they touch the socket, and after an interrupted or would-block call they wait again, so their
 * retries too end at the deadline or on a stop.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "export/connection.h"
#include "export/connection_platform.h"

namespace k5861::exporter {

namespace platform {

Readiness PollSocket(socket_t connection, bool write, int timeoutMs) {
  pollfd entry{connection, static_cast<short>(write ? POLLOUT : POLLIN), 0};
  const int ready = ::poll(&entry, 1, timeoutMs);
  // An error or a hang-up also makes the count positive, so a broken connection counts as ready
  // and the recv or send that follows reports it.
  if (ready > 0) return Readiness::kReady;
  return ready == 0 || errno == EINTR ? Readiness::kNotYet : Readiness::kFailed;
}

std::string ResolverError(int status) { return gai_strerror(status); }

}  // namespace platform

ssize_t DeadlineStream::Receive(char* ptr, size_t size) {
  for (;;) {
    if (!WaitFor(false)) return -1;
    const ssize_t got = ::recv(socket_, ptr, size, 0);
    // A 0, the client having closed its side, goes back to the caller like a byte count.
    if (got >= 0 || (errno != EINTR && errno != EAGAIN)) return got;
  }
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  for (;;) {
    if (!WaitFor(true)) return -1;
    // Without MSG_NOSIGNAL, sending to a client that has gone raises SIGPIPE, which by default
    // ends the process.
    const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    if (sent >= 0 || (errno != EINTR && errno != EAGAIN)) return sent;
  }
}

void CloseConnection(socket_t connection) {
  ::shutdown(connection, SHUT_RDWR);
  ::close(connection);
}

void RefuseConnection(socket_t connection) {
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  ::send(connection, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  CloseConnection(connection);
}

void ListenSocketOptions(socket_t listener) {
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace k5861::exporter
