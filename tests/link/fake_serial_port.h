// A scripted serial port for exercising the exchange rules without a line: every Read call
// takes the next scripted result, every Write is recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"

namespace k5861::test {

// What the port's side of the test sees and controls; shared with every port opened on it.
struct FakeLine {
  // One entry per Read call: the bytes it returns (empty: a time-out) or nullopt (a failed call).
  // With the script used up, Read times out.
  std::deque<std::optional<std::vector<std::uint8_t>>> reads;
  std::vector<int> readRequests;  // `count` of every Read call
  std::vector<std::vector<std::uint8_t>> writes;
  bool failWrites = false;
  // The reason a failed Read or Write reports.
  SerialError failure{SerialErrorKind::HangUp, 5, "Input/output error", {}, {}};

  struct OpenCall {
    std::string name;
    int baud;
    SerialTimeouts timeouts;
  };
  std::vector<OpenCall> opens;
  bool refuseOpen = false;
  SerialError openError{SerialErrorKind::NotFound, 2, "No such file or directory", {}, {}};
  int closes = 0;
  // Ordered record of port and hook events ("stopTimer", "close", "portClosed", "pump", ...).
  std::vector<std::string> events;

  void Script(std::initializer_list<std::optional<std::vector<std::uint8_t>>> results) {
    reads.insert(reads.end(), results.begin(), results.end());
  }
};

class FakeSerialPort final : public SerialPort {
 public:
  explicit FakeSerialPort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  ~FakeSerialPort() override {
    ++line_->closes;
    line_->events.push_back("close");
  }

  int Read(std::uint8_t* buffer, int count) override {
    line_->readRequests.push_back(count);
    if (line_->reads.empty()) return 0;
    const auto result = line_->reads.front();
    line_->reads.pop_front();
    if (!result) return -1;
    const int n = std::min(count, static_cast<int>(result->size()));
    std::copy_n(result->begin(), n, buffer);
    return n;
  }

  int Write(const std::uint8_t* data, int count) override {
    line_->events.push_back("write");
    if (line_->failWrites) return -1;
    line_->writes.emplace_back(data, data + count);
    return count;
  }

  void DiscardInput() override { line_->events.push_back("discard"); }
  SerialError LastError() const override { return line_->failure; }

 private:
  std::shared_ptr<FakeLine> line_;
};

// Hooks that talk to `line`: port "COM2" at `*baud`, every sleep, pump and activity recorded.
struct FakeLinkRig {
  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  std::string portName = "COM2";
  int baud = 2400;
  std::vector<int> sleeps;
  std::vector<int> activity;
  int pumps = 0;

  LinkHooks Hooks() {
    LinkHooks hooks;
    hooks.portName = [this] { return portName; };
    hooks.baudRate = [this] { return baud; };
    hooks.stopTimer = [this] { line->events.push_back("stopTimer"); };
    hooks.portClosed = [this] { line->events.push_back("portClosed"); };
    hooks.activity = [this](int position) { activity.push_back(position); };
    hooks.pumpMessages = [this] {
      ++pumps;
      line->events.push_back("pump");
    };
    hooks.sleepMs = [this](int ms) { sleeps.push_back(ms); };
    hooks.openPort = [this](const std::string& name, int rate, const SerialTimeouts& timeouts,
                            SerialError* error) -> std::unique_ptr<SerialPort> {
      line->opens.push_back({name, rate, timeouts});
      if (line->refuseOpen) {
        if (error) *error = line->openError;
        return nullptr;
      }
      return std::make_unique<FakeSerialPort>(line);
    };
    return hooks;
  }
};

}  // namespace k5861::test
