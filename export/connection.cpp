/*
 * Gives a connection's socket buffered reads and waits that end at a deadline or when a stop is
 * requested. The readiness queries go through WaitFor, while read serves bytes already received
 * before it asks the socket for more. Separate helpers give the addresses of both ends as text and
 * check that a host name resolves.
 */
#include "export/connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "export/connection_platform.h"

namespace k5861::exporter {
namespace {

// A stop is noticed within this while a connection waits.
constexpr int kWaitSliceMs = 100;

// Numeric forms only, so no name lookup can delay the caller. On failure ip and port keep their
// old values.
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

// Polls in short slices and tests the deadline and the stop flag before each: with 250 ms left it
// waits at most 100, 100 and then about 50 ms.
bool DeadlineStream::WaitFor(bool write) const {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stopping_) return false;
    switch (platform::PollSocket(
        socket_, write, static_cast<int>(std::min<long long>(left.count(), kWaitSliceMs)))) {
      case platform::Readiness::kReady:
        return true;
      case platform::Readiness::kFailed:
        return false;
      case platform::Readiness::kNotYet:
        break;
    }
  }
}

// Buffered bytes must count as readable, since the socket itself may have nothing more to deliver.
bool DeadlineStream::is_readable() const { return begin_ < end_ || WaitFor(false); }
bool DeadlineStream::is_writable() const { return WaitFor(true); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (size == 0) return 0;
  if (begin_ == end_) {
    // A read as large as the buffer needs no copy through it.
    if (size >= buffer_.size()) return Receive(ptr, size);
    const ssize_t got = Receive(buffer_.data(), buffer_.size());
    // End of stream or an error is passed on, and the buffer stays empty.
    if (got <= 0) return got;
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
  }
  // May give less than asked for. With 10 bytes buffered and 4 wanted, 4 are copied and 6 stay for
  // the next call.
  const std::size_t count = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  return static_cast<ssize_t>(count);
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

// Only resolves the name, without opening a socket; an empty result means it resolved.
std::string HostError(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), "0", &hints, &found);
  if (found != nullptr) freeaddrinfo(found);
  return status == 0 ? std::string() : platform::ResolverError(status);
}

}  // namespace k5861::exporter
