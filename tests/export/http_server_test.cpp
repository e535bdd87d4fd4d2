// The metrics server against clients that connect and say nothing, or say it a byte at a time:
// a scrape is answered while they hang, one past the bound is refused at once, a slow one is
// dropped at its deadline, and a stop does not wait for them.
#include "export/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace k5861::exporter {
namespace {

using namespace std::chrono_literals;

// A client socket connected to the loopback port, closed with the object.
class IdleClient {
 public:
  explicit IdleClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~IdleClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // True while the server keeps the connection: nothing to read, and no end of it.
  bool StillOpen() const {
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  bool Send(const char* bytes, std::size_t count) {
    return ::send(fd_, bytes, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count);
  }
  // What the server sends until it closes the connection (at most 5 s, 64 receives).
  std::string ReceiveToEnd() {
    std::string received;
    for (int i = 0; i < 64; ++i) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      char buffer[1024];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
  }

 private:
  int fd_;
  bool connected_ = false;
};

struct Served {
  MetricsServer server;
  int port = 0;
  explicit Served(ServerLimits limits) {
    std::string error;
    ListenAddress address;
    address.port = 0;
    EXPECT_TRUE(server.Start(
        address, [] { return std::string("k5861_test 1\n"); }, &error, limits))
        << error;
    port = server.Port();
  }
};

TEST(MetricsServer, ATakenPortIsRefusedWithTheSystemsReason) {
  Served first(ServerLimits{});
  MetricsServer second;
  ListenAddress address;
  address.port = first.port;
  std::string error;
  EXPECT_FALSE(second.Start(
      address, [] { return std::string(); }, &error));
  EXPECT_EQ(error, "cannot listen on " + address.host + ":" + std::to_string(first.port) + " (" +
                       std::strerror(EADDRINUSE) + ")");
}

TEST(MetricsServer, AScrapeIsAnsweredWhileOtherConnectionsHang) {
  Served served({4, std::chrono::hours(1)});
  std::vector<std::unique_ptr<IdleClient>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<IdleClient>(served.port));
  httplib::Client client("127.0.0.1", served.port);
  const auto response = client.Get("/metrics");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "k5861_test 1\n");
  // Answered while they still hang: not after the server gave up on them.
  for (const auto& client : idle) EXPECT_TRUE(client->Connected() && client->StillOpen());
  served.server.Stop();  // does not wait out their hour
}

TEST(MetricsServer, AConnectionPastTheBoundIsRefusedAtOnceAndServedWhenOneEnds) {
  Served served({2, std::chrono::hours(1)});
  auto first = std::make_unique<IdleClient>(served.port);
  IdleClient second(served.port);
  httplib::Client client("127.0.0.1", served.port);
  const auto refused = client.Get("/metrics");
  EXPECT_TRUE(!refused || refused->status == 503);
  EXPECT_TRUE(second.StillOpen());
  first.reset();  // its worker is free again once the server sees the end
  bool answered = false;
  for (int i = 0; i < 100 && !answered; ++i) {
    const auto response = client.Get("/metrics");
    answered = response && response->status == 200;
    if (!answered) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(answered);
}

// The request head in pieces, each sent after the server has taken the ones before: every
// byte of it is read once and in order, whatever piece it came in.
TEST(MetricsServer, ARequestIsReadWhateverPiecesItComesIn) {
  const std::string request =
      "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: pieces\r\nAccept: */*\r\n\r\n";
  const std::vector<std::vector<std::size_t>> cuts = {
      {},                              // whole
      {1},                             // the first byte alone
      {14, 15, 16, 17},                // the request line's end a byte at a time
      {request.size() - 1},            // all but the last byte
      {5, 30, 31, request.size() - 2}  // several pieces of different sizes
  };
  for (const auto& cut : cuts) {
    Served served({4, 5000ms});
    IdleClient client(served.port);
    ASSERT_TRUE(client.Connected());
    std::size_t from = 0;
    std::vector<std::size_t> ends = cut;
    ends.push_back(request.size());
    for (const std::size_t end : ends) {
      ASSERT_TRUE(client.Send(request.data() + from, end - from));
      from = end;
      std::this_thread::sleep_for(20ms);
    }
    const std::string response = client.ReceiveToEnd();
    EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << "cut at " << ::testing::PrintToString(cut);
    EXPECT_TRUE(response.size() >= 13 && response.substr(response.size() - 13) == "k5861_test 1\n")
        << "cut at " << ::testing::PrintToString(cut) << ": " << response;
  }
}

TEST(MetricsServer, AClientThatSendsAByteNowAndThenIsDroppedAtItsDeadline) {
  Served served({4, 300ms});
  IdleClient slow(served.port);
  const char request[] =
      "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Slow: "
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  bool dropped = false;
  for (std::size_t i = 0; i + 1 < sizeof request && !dropped; ++i) {
    dropped = !slow.Send(&request[i], 1) || !slow.StillOpen();
    std::this_thread::sleep_for(20ms);
  }
  // Each byte came well within any read time-out; only the whole exchange's deadline ends it.
  EXPECT_TRUE(dropped);
}

}  // namespace
}  // namespace k5861::exporter
