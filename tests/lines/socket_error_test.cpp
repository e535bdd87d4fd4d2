// The reason of a failed socket call, as the listening servers report it: a bind to a port that
// is taken says the system's words for it (Winsock's on Windows, where errno is not set), and a
// cleared error says nothing.
#include "lines/socket_error.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "link/serial_error.h"

namespace k5861::lines {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
void CloseSocket(Socket socket) { closesocket(socket); }
struct Winsock {
  Winsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { WSACleanup(); }
};
#else
using Socket = int;
void CloseSocket(Socket socket) { close(socket); }
struct Winsock {};
#endif

// A TCP socket bound to the loopback at `port` (0: any); `bound` tells whether the bind held.
Socket BoundSocket(int port, bool* bound) {
  const Socket socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  *bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  return socket;
}

TEST(SocketError, ABindToATakenPortSaysTheSystemsReasonAndAClearedOneNothing) {
  [[maybe_unused]] const Winsock winsock;
  bool bound = false;
  const Socket first = BoundSocket(0, &bound);
  ASSERT_TRUE(bound);
  ASSERT_EQ(::listen(first, 1), 0);
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(first, reinterpret_cast<sockaddr*>(&address), &size), 0);

  ClearSocketError();
  EXPECT_EQ(SocketErrorText(), "");
  const Socket second = BoundSocket(ntohs(address.sin_port), &bound);
  EXPECT_FALSE(bound);
  const std::string reason = SocketErrorText();
  EXPECT_NE(reason, "");
  // Not the words of "no error": the reason is the failed bind's own.
  EXPECT_NE(reason, SerialErrorFromSystem(0).text);
  ClearSocketError();
  EXPECT_EQ(SocketErrorText(), "");
  CloseSocket(second);
  CloseSocket(first);
}

}  // namespace
}  // namespace k5861::lines
