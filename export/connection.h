// One accepted connection of the metrics server: the deadline and the stop in connection.cpp,
// the platform's socket calls in connection_posix.cpp and connection_win32.cpp.
#pragma once

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace k5861::exporter {

// Reads and writes an accepted socket until `deadline` (one request and its response, however
// slowly the client sends or takes them) or until `stopping` is set: a client that sends nothing,
// or a byte now and then, holds its worker no longer than that.
// The server reads a request's head a byte at a time; what the socket holds is taken in one
// receive and handed out from a buffer, rather than a wait and a receive for every byte.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(socket_t connection, std::chrono::steady_clock::time_point deadline,
                 const std::atomic<bool>& stopping)
      : socket_(connection), deadline_(deadline), stopping_(stopping) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  // Waits until the socket can be read (or written); false at the deadline or on a stop.
  bool WaitFor(bool write) const;
  // One receive of at most `size` bytes, once the socket can be read (the platform's calls).
  ssize_t Receive(char* ptr, size_t size);

  socket_t socket_;
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>& stopping_;
  // Received and not yet read: buffer_[begin_, end_).
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Shuts the connection down and closes it.
void CloseConnection(socket_t connection);
// Answers "503 Service Unavailable" without waiting for the client (what fits in the socket's
// buffer), then closes the connection.
void RefuseConnection(socket_t connection);
// The options of the listening socket: its address may be taken again at once after a restart,
// but never shared with a listener that holds it now (no SO_REUSEPORT: a second exporter on the
// same port must fail, not split the scrapes with the first).
void ListenSocketOptions(socket_t listener);
// Why `host` is no address to listen on (the resolver's words); empty when it is one.
std::string HostError(const std::string& host);

}  // namespace k5861::exporter
