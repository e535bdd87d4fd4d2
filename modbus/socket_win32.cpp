/*
 * Does the same socket work through Winsock, whose handles are SOCKET values, so each int is cast
 * back before a call. Winsock must already have been started in the process, or these calls fail.
 * The calls that return a result report failure as -1, 0 or nullopt.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "modbus/socket_util.h"

namespace k5861::modbus {

int WaitReadable(int socket, std::chrono::milliseconds wait) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket), &readable);
  timeval value{};
  value.tv_sec = static_cast<long>(wait.count() / 1000);
  // The part below a second, in microseconds: a wait of 1250 ms gives 1 s and 250000 us.
  value.tv_usec = static_cast<long>(wait.count() % 1000 * 1000);
  // Winsock ignores the first argument, which elsewhere is the highest descriptor plus one. A
  // closed connection counts as readable too.
  const int ready = ::select(0, &readable, nullptr, nullptr, &value);
  if (ready == SOCKET_ERROR) return -1;
  return ready > 0 ? 1 : 0;
}

void SetSendTimeout(int socket, std::chrono::milliseconds timeout) {
  // Winsock takes this option as a DWORD of milliseconds, not as a timeval; zero means no limit.
  const DWORD value = static_cast<DWORD>(timeout.count());
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDTIMEO,
               reinterpret_cast<const char*>(&value), sizeof value);
}

int LocalPort(int socket) {
  sockaddr_storage address{};
  int size = sizeof address;
  if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

std::optional<IpAddress> PeerAddress(int socket) {
  sockaddr_storage address{};
  int size = sizeof address;
  if (::getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return std::nullopt;
  // Only the family's own bytes are filled below, 4 or 16, and v6 tells a reader which of the two
  // applies.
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

// A Winsock handle is not a C runtime file descriptor, so close() would not do here.
void CloseSocket(int socket) { ::closesocket(static_cast<SOCKET>(socket)); }

}  // namespace k5861::modbus
