/*
 * Answers the gateway's questions about a socket with the POSIX calls and keeps no state between
 * them. The calls that return a result turn a failure into a plain value, -1, 0 or nullopt, so
 * callers need not look at errno.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "modbus/socket_util.h"

namespace k5861::modbus {

int WaitReadable(int socket, std::chrono::milliseconds wait) {
  pollfd entry{socket, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);  // a signal (Ctrl+C) is seen by the caller's loop
  if (ready < 0) return -1;
  // poll also counts a hang-up or a socket error as ready, so 1 can mean that the next read
  // reports the end or the failure instead of giving bytes.
  return ready > 0 ? 1 : 0;
}

void SetSendTimeout(int socket, std::chrono::milliseconds timeout) {
  timeval value{};
  // timeval wants whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us.
  // Zero in both fields means no limit at all.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

int LocalPort(int socket) {
  sockaddr_storage address{};
  // Tells the call how much room there is, so it must be set beforehand; sockaddr_storage is large
  // enough for either family.
  socklen_t size = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

std::optional<IpAddress> PeerAddress(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
  IpAddress peer;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    std::memcpy(peer.bytes.data(), &v4.sin_addr, 4);
    return peer;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    peer.v6 = true;
    std::memcpy(peer.bytes.data(), &v6.sin6_addr, 16);
    return peer;
  }
  return std::nullopt;
}

void CloseSocket(int socket) { ::close(socket); }

}  // namespace k5861::modbus
