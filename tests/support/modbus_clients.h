// Modbus clients for the tests over 127.0.0.1: Debian's mbpoll and pymodbus run as programs
// (bounded by `timeout`), and a raw client of our own that can misbehave. POSIX only.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace k5861::test {

using ModbusClock = std::chrono::steady_clock;

// What tests/modbus/pymodbus_client.py printed for one request (K5861_PYMODBUS_CLIENT names it).
inline std::string Pymodbus(int port, int unit, const std::string& what, int address, int count) {
  return RunCommand(std::string("/usr/bin/python3 ") + K5861_PYMODBUS_CLIENT + " " +
                    std::to_string(port) + " " + std::to_string(unit) + " " + what + " " +
                    std::to_string(address) + " " + std::to_string(count))
      .text;
}

// One request of PymodbusEach.
struct PymodbusRequest {
  int unit;
  std::string what;
  int address, count;
};

// What pymodbus_client.py printed for each of `requests`, sent in order in one run of it (each on
// a connection of its own); fewer answers than requests when it broke off.
inline std::vector<std::string> PymodbusEach(int port,
                                             const std::vector<PymodbusRequest>& requests) {
  std::string command =
      std::string("/usr/bin/python3 ") + K5861_PYMODBUS_CLIENT + " " + std::to_string(port);
  for (const PymodbusRequest& request : requests)
    command += " " + std::to_string(request.unit) + " " + request.what + " " +
               std::to_string(request.address) + " " + std::to_string(request.count);
  const std::string text = RunCommand(command).text;
  std::vector<std::string> answers;
  std::string answer;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line == "--") {
      answers.push_back(answer);
      answer.clear();
    } else {
      answer += line + "\n";
    }
  }
  if (!answer.empty()) answers.push_back(answer);  // a lone request's, or one broken off
  return answers;
}

// The numbers after `label` on its line of `text`.
inline std::vector<double> Numbers(const std::string& text, const std::string& label) {
  std::vector<double> numbers;
  const auto at = text.find(label + " ");
  if (at == std::string::npos) return numbers;
  std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
  std::string word;
  while (line >> word) numbers.push_back(word == "nan" ? std::nan("") : std::stod(word));
  return numbers;
}

// A client of our own that can misbehave.
class RawClient {
 public:
  explicit RawClient(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(socket_); }

  bool Connected() const { return connected_; }

  void Send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Up to `count` bytes, waiting at most `wait` in all; fewer when the server closes.
  std::vector<std::uint8_t> Receive(std::size_t count,
                                    std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = ModbusClock::now() + wait;
    while (bytes.size() < count && ModbusClock::now() < deadline) {
      pollfd entry{socket_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      std::array<std::uint8_t, 512> chunk{};
      const auto got =
          ::recv(socket_, chunk.data(), std::min(chunk.size(), count - bytes.size()), 0);
      if (got <= 0) {
        closed_ = true;
        break;
      }
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
  }

  // One whole response: the MBAP header and as many bytes as it announces.
  std::vector<std::uint8_t> Response() {
    auto bytes = Receive(7);
    if (bytes.size() < 7) return bytes;
    const auto rest = Receive(static_cast<std::size_t>(bytes[4] << 8 | bytes[5]) - 1);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  }

  // True once the server has closed the connection, waiting at most `wait`.
  bool ClosedByServer(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto deadline = ModbusClock::now() + wait;
    while (!closed_ && ModbusClock::now() < deadline) Receive(1, std::chrono::milliseconds(100));
    return closed_;
  }

 private:
  int socket_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// Read input registers: `count` from `address` of `unit`, transaction `id`.
inline std::vector<std::uint8_t> ReadRequest(std::uint8_t unit, std::uint16_t address,
                                             std::uint16_t count, std::uint16_t id = 1) {
  return {static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id),
          0,
          0,
          0,
          6,
          unit,
          0x04,
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address),
          static_cast<std::uint8_t>(count >> 8),
          static_cast<std::uint8_t>(count)};
}

}  // namespace k5861::test
