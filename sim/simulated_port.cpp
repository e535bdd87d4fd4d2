#include "sim/simulated_port.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>

namespace k5861::sim {

namespace {

class SimulatedPort final : public SerialPort {
 public:
  SimulatedPort(const SimulatedLine& line, int baud, const SerialTimeouts& timeouts,
                std::function<void()> onVanish)
      : line_(line), baud_(baud), timeouts_(timeouts), onVanish_(std::move(onVanish)) {}

  int Write(const std::uint8_t* data, int count) override {
    const auto now = Clock::now();
    if (Gone(now)) return -1;
    if (count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
      const auto request = assembler_.Push(data[i], now, baud_);
      line_.NoteDroppedRequests(assembler_.Dropped() - dropped_);
      dropped_ = assembler_.Dropped();
      if (request) Schedule(line_.Answer(*request));
    }
    return count;
  }

  // Drops what has arrived; what is still on its way (the rest of a reply) comes in later.
  void DiscardInput() override {
    const auto now = Clock::now();
    if (Gone(now)) return;
    while (!incoming_.empty() && incoming_.front().due <= now) incoming_.pop_front();
  }

  SerialError LastError() const override { return lastError_; }

  bool WaitForInput(int ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
      const auto now = Clock::now();
      if (Gone(now)) return false;
      if (!incoming_.empty() && incoming_.front().due <= now) return true;
      if (now >= deadline) return false;
      auto wake = deadline;
      if (!incoming_.empty() && incoming_.front().due < wake) wake = incoming_.front().due;
      if (vanishAt_ && *vanishAt_ < wake) wake = *vanishAt_;
      std::this_thread::sleep_until(wake);
    }
  }

  int Read(std::uint8_t* buffer, int count) override {
    const auto begin = Clock::now();
    if (Gone(begin)) return -1;
    if (count <= 0) return 0;
    int got = 0;
    Clock::time_point lastByte{};
    for (;;) {
      const auto now = Clock::now();
      if (Gone(now)) return got > 0 ? got : -1;
      while (got < count && !incoming_.empty() && incoming_.front().due <= now) {
        // The inter-byte time counts from each byte's arrival on the line.
        lastByte = incoming_.front().due;
        buffer[got++] = incoming_.front().byte;
        incoming_.pop_front();
      }
      if (got == count) return got;
      const auto deadline = ReadDeadline(timeouts_, begin, count, got, lastByte);
      if (deadline && now >= *deadline) return got;
      std::optional<Clock::time_point> wake = deadline;
      if (!incoming_.empty() && (!wake || incoming_.front().due < *wake))
        wake = incoming_.front().due;
      if (vanishAt_ && (!wake || *vanishAt_ < *wake)) wake = vanishAt_;
      // Without time-outs the driver would wait for ever; with nothing more coming on this
      // line that is a hang, so the read ends with what it has.
      if (!wake) return got;
      std::this_thread::sleep_until(*wake);
    }
  }

 private:
  struct TimedByte {
    std::uint8_t byte;
    Clock::time_point due;  // when it reaches the program (its last bit through, in its packet)
  };

  // Queues the reply's bytes at their arrival times and logs each piece as it will go out.
  void Schedule(const ReplyPlan& plan) {
    const auto ct = CharacterTime(TimedRate(plan.baud));
    for (const auto& piece : plan.pieces) {
      TrafficEntry entry;
      entry.baud = plan.baud;
      entry.bytes = piece.bytes;
      for (std::size_t i = 0; i < piece.bytes.size(); ++i) {
        const auto due = HandedOver(piece.start + static_cast<long long>(i + 1) * ct, plan.packet);
        if (i == 0) entry.firstByte = due;
        entry.lastByte = due;
        incoming_.push_back({piece.bytes[i], due});
      }
      line_.LogReply(std::move(entry));
    }
    // Replies are queued in the order of their requests; a later piece never overtakes.
    std::stable_sort(incoming_.begin(), incoming_.end(),
                     [](const TimedByte& a, const TimedByte& b) { return a.due < b.due; });
    if (plan.vanishAt && (!vanishAt_ || *plan.vanishAt < *vanishAt_)) vanishAt_ = plan.vanishAt;
  }

  // True once a vanish fault has killed the port; the first call to see it drops what is left.
  bool Gone(Clock::time_point now) {
    if (gone_) return true;
    if (!vanishAt_ || now < *vanishAt_) return false;
    gone_ = true;
    incoming_.clear();
    lastError_ = SerialError{SerialErrorKind::HangUp, 0, "the simulated port has vanished", {}, {}};
    line_.ReportVanished();
    if (onVanish_) onVanish_();
    return true;
  }

  SimulatedLine line_;
  const int baud_;
  const SerialTimeouts timeouts_;
  std::function<void()> onVanish_;
  RequestAssembler assembler_;
  std::size_t dropped_ = 0;  // of the assembler's, told the line
  std::deque<TimedByte> incoming_;
  std::optional<Clock::time_point> vanishAt_;
  bool gone_ = false;
  SerialError lastError_;
};

}  // namespace

std::unique_ptr<SerialPort> OpenSimulatedPort(const SimulatedLine& line, int baud,
                                              const SerialTimeouts& timeouts,
                                              std::function<void()> onVanish) {
  return std::make_unique<SimulatedPort>(line, baud, timeouts, std::move(onVanish));
}

}  // namespace k5861::sim
