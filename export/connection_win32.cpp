#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "export/connection.h"

namespace k5861::exporter {
namespace {

// A stop is noticed within this while a connection waits.
constexpr int kWaitSliceMs = 100;

void AddressText(const sockaddr_storage& address, int length, std::string& ip, int& port) {
  char host[NI_MAXHOST] = "";
  char service[NI_MAXSERV] = "";
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

bool DeadlineStream::WaitFor(bool write) const {
  WSAPOLLFD entry{socket_, static_cast<SHORT>(write ? POLLOUT : POLLIN), 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stopping_) return false;
    const int ready =
        WSAPoll(&entry, 1, static_cast<INT>(std::min<long long>(left.count(), kWaitSliceMs)));
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
}

bool DeadlineStream::is_readable() const { return WaitFor(false); }
bool DeadlineStream::is_writable() const { return WaitFor(true); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (!WaitFor(false)) return -1;
  return ::recv(socket_, ptr, static_cast<int>(size), 0);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  if (!WaitFor(true)) return -1;
  return ::send(socket_, ptr, static_cast<int>(size), 0);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  int length = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, length, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  int length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, length, ip, port);
}

void CloseConnection(socket_t connection) {
  ::shutdown(connection, SD_BOTH);
  ::closesocket(connection);
}

void RefuseConnection(socket_t connection) {
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  u_long nonBlocking = 1;
  ioctlsocket(connection, FIONBIO, &nonBlocking);
  ::send(connection, kBusy, sizeof kBusy - 1, 0);
  CloseConnection(connection);
}

void ListenSocketOptions(socket_t listener) {
  const BOOL yes = TRUE;
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof yes);
}

std::string HostError(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), "0", &hints, &found);
  if (found != nullptr) freeaddrinfo(found);
  return status == 0 ? std::string() : std::string(gai_strerrorA(status));
}

}  // namespace k5861::exporter
