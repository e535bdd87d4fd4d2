#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/connection.h"

namespace k5861::exporter {
namespace {

// A stop is noticed within this while a connection waits.
constexpr int kWaitSliceMs = 100;

void AddressText(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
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
  pollfd entry{socket_, static_cast<short>(write ? POLLOUT : POLLIN), 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stopping_) return false;
    const int ready =
        ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), kWaitSliceMs)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool DeadlineStream::is_readable() const { return WaitFor(false); }
bool DeadlineStream::is_writable() const { return WaitFor(true); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  for (;;) {
    if (!WaitFor(false)) return -1;
    const ssize_t got = ::recv(socket_, ptr, size, 0);
    if (got >= 0 || (errno != EINTR && errno != EAGAIN)) return got;
  }
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  for (;;) {
    if (!WaitFor(true)) return -1;
    const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    if (sent >= 0 || (errno != EINTR && errno != EAGAIN)) return sent;
  }
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, length, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, length, ip, port);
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

std::string HostError(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), "0", &hints, &found);
  if (found != nullptr) freeaddrinfo(found);
  return status == 0 ? std::string() : std::string(gai_strerror(status));
}

}  // namespace k5861::exporter
