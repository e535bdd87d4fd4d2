// The simulator's line behind a port that takes no time: each request is answered at once by
// the line's instruments and faults (sim::SimulatedLine), a wait for input returns at once with
// what the line has answered, and the link's fixed waits are noted instead of slept. A port
// that vanishes (Fault::Vanish) hands over what came of the reply, then fails every call as a
// hang-up. For tests that walk many addresses or cycles and check what goes on the wire and
// which waits were asked for, not the pacing itself (that stays with the tests on the paced
// line).
// Header-only and free of the window toolkit.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "sim/simulated_line.h"

namespace k5861::test {

// What the port's side records: the quiet times asked for (Probe) and the fixed waits (sleepMs).
struct InstantLineLog {
  std::vector<int> waitsForInput;
  std::vector<int> sleeps;
};

class InstantPort final : public SerialPort {
 public:
  InstantPort(sim::SimulatedLine line, int baud, std::shared_ptr<InstantLineLog> log)
      : line_(std::move(line)), baud_(baud), log_(std::move(log)) {}

  int Read(std::uint8_t* buffer, int count) override {
    if (Gone()) return -1;
    const int n = std::min(count, static_cast<int>(pending_.size()));
    for (int i = 0; i < n; ++i) {
      buffer[i] = pending_.front();
      pending_.pop_front();
    }
    return n;
  }

  int Write(const std::uint8_t* data, int count) override {
    if (Gone()) return -1;
    // Whole requests only, as the link writes them: one call, 8 bytes.
    if (count != static_cast<int>(kRequestSize)) return count;
    sim::ReceivedRequest request;
    std::copy_n(data, kRequestSize, request.bytes.begin());
    request.firstByte = sim::Clock::now();
    request.baud = baud_;
    const sim::ReplyPlan plan = line_.Answer(request);
    for (const auto& piece : plan.pieces) {
      pending_.insert(pending_.end(), piece.bytes.begin(), piece.bytes.end());
      sim::TrafficEntry entry;
      entry.direction = sim::TrafficEntry::Direction::Reply;
      entry.firstByte = entry.lastByte = request.firstByte;
      entry.bytes = piece.bytes;
      entry.baud = baud_;
      line_.LogReply(entry);
    }
    if (plan.vanishAt) vanishing_ = true;
    return count;
  }

  void DiscardInput() override { pending_.clear(); }

  bool WaitForInput(int ms) override {
    log_->waitsForInput.push_back(ms);
    return !Gone() && !pending_.empty();
  }

  SerialError LastError() const override {
    if (!gone_) return {};
    return SerialError{SerialErrorKind::HangUp, 0, "the instant port has vanished", {}, {}};
  }

 private:
  sim::SimulatedLine line_;
  int baud_;
  std::shared_ptr<InstantLineLog> log_;
  std::deque<std::uint8_t> pending_;
  bool vanishing_ = false;  // a vanish fault: gone once what came of the reply has been read
  bool gone_ = false;

  bool Gone() {
    if (vanishing_ && pending_.empty()) gone_ = true;
    return gone_;
  }
};

// Link hooks that open an InstantPort on `line` at `*baud` and note every fixed wait in `log`.
inline LinkHooks InstantLineHooks(const sim::SimulatedLine& line, const int* baud,
                                  std::shared_ptr<InstantLineLog> log) {
  LinkHooks hooks;
  hooks.portName = [] { return std::string("instant"); };
  hooks.baudRate = [baud] { return *baud; };
  hooks.sleepMs = [log](int ms) { log->sleeps.push_back(ms); };
  hooks.openPort = [line, log](const std::string&, int rate, const SerialTimeouts&,
                               SerialError*) -> std::unique_ptr<SerialPort> {
    return std::make_unique<InstantPort>(line, rate, log);
  };
  return hooks;
}

}  // namespace k5861::test
