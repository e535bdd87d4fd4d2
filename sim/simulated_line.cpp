/*
 * Turns request frames into timed replies. RequestAssembler gathers bytes until a request is
 * complete, SimulatedLine::Answer lets the instruments take it and picks an injected fault, and
 * ShapeReply lays the reply out as pieces with start times. The code only works out when bytes are
 * due; a transport sends them and reports what went out through LogReply. The line's data sits in
 * one State behind one mutex, and its condition variable wakes the WaitFor methods when the log or
 * the drop count grows.
 */
#include "sim/simulated_line.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"

namespace k5861::sim {

namespace {

// An unfinished request is dropped this long after its eighth character was due.
constexpr auto kIncompleteGrace = std::chrono::milliseconds(100);
// A vanishing port lives this long past the end of the reply it cut short.
constexpr auto kVanishGrace = std::chrono::milliseconds(20);

// A negative address or command in the rule matches any value; both halves must hold.
bool Matches(const FaultRule& rule, int address, int command) {
  return (rule.address < 0 || rule.address == address) &&
         (rule.command < 0 || rule.command == command);
}

struct RuleState {
  FaultRule rule;
  int seen = 0;  // matching replies (requests for IgnoreRequest) so far
};

// Counts one more match of `rule`; true when this one gets the fault.
bool CountMatch(RuleState& rule) {
  // Counting comes first, so `seen` is 1 for the first match. With skip=1 and count=2 the first
  // match passes, the second and third get the fault and the fourth passes; with count=-1 each
  // from the second on gets it.
  ++rule.seen;
  return rule.seen > rule.rule.skip &&
         (rule.rule.count < 0 || rule.seen <= rule.rule.skip + rule.rule.count);
}

// True when an IgnoreRequest rule takes this request away from the instruments. Every matching
// rule counts it.
bool Ignored(std::vector<RuleState>& faults, int address, int command) {
  bool ignored = false;
  for (auto& rule : faults) {
    if (rule.rule.fault != Fault::IgnoreRequest || !Matches(rule.rule, address, command)) continue;
    // No early exit here: a rule further down must still count this request, or its skip and count
    // would fall behind.
    if (CountMatch(rule)) ignored = true;
  }
  return ignored;
}

// The fault the reply to this request gets: the first rule whose turn it is. Every matching
// rule counts the reply.
std::optional<FaultRule> FaultOfReply(std::vector<RuleState>& faults, int address, int command) {
  std::optional<FaultRule> fault;
  for (auto& rule : faults) {
    if (rule.rule.fault == Fault::IgnoreRequest || !Matches(rule.rule, address, command)) continue;
    // CountMatch has to stand before `!fault`; the other way round, short-circuiting would stop
    // later rules from counting. A rule whose turn comes while an earlier one wins has that turn
    // used up.
    if (CountMatch(rule) && !fault) fault = rule.rule;
  }
  return fault;
}

}  // namespace

// Negative rates get 9600 too, so the CharacterTime calls in this file are given a positive rate.
int TimedRate(int baud) { return baud > 0 ? baud : 9600; }

Clock::time_point HandedOver(Clock::time_point due, std::chrono::microseconds packet) {
  // Also keeps the division below from dividing by zero.
  if (packet <= std::chrono::microseconds(0)) return due;
  const Clock::duration step = packet;
  const Clock::duration since = due.time_since_epoch();
  // Integer division rounds down to a boundary, and the next line moves up one unless `due` lies
  // exactly on it. With a packet of 1000 us, 2300 us gives 2000 and then 3000, while 3000 us stays
  // at 3000.
  const auto whole = since / step * step;
  return Clock::time_point(whole == since ? since : whole + step);
}

std::optional<ReceivedRequest> RequestAssembler::Push(std::uint8_t byte, Clock::time_point now,
                                                      int baud) {
  // Expiry comes first, so a new byte is not taken as the continuation of a request that has
  // already timed out.
  Expire(now);
  if (pending_.empty()) {
    // Only the first byte is checked here; the end byte and the checksum are left to Answer.
    // Inside a frame a byte equal to the start byte is plain data and does not restart it.
    if (byte != kStartByte) return std::nullopt;  // noise between frames
    firstByte_ = now;
    // The rate is fixed with the first byte, so a change of rate in mid-frame does not alter how
    // this request is timed.
    baud_ = baud;
  }
  pending_.push_back(byte);
  if (pending_.size() < kRequestSize) return std::nullopt;
  ReceivedRequest request;
  std::copy(pending_.begin(), pending_.end(), request.bytes.begin());
  request.firstByte = firstByte_;
  request.baud = baud_;
  pending_.clear();
  return request;
}

std::optional<Clock::time_point> RequestAssembler::Expire(Clock::time_point now) {
  if (pending_.empty()) return std::nullopt;
  // Counted from the first byte, so bytes trickling in do not extend it. At 2400 baud eight
  // characters take about 33 ms, which puts the deadline about 133 ms after the first byte.
  const auto deadline = firstByte_ + 8 * CharacterTime(TimedRate(baud_)) + kIncompleteGrace;
  if (now >= deadline) {
    pending_.clear();  // the rest of that request never came
    // A running total, whereas NoteDroppedRequests adds what it is given; a caller has to pass on
    // the increase, not this number.
    ++dropped_;
    return std::nullopt;
  }
  return deadline;
}

struct SimulatedLine::State {
  // Guards the fields below, apart from `epoch`, which is const.
  mutable std::mutex mu;
  mutable std::condition_variable trafficChanged;
  std::vector<Instrument> instruments;
  std::vector<RuleState> faults;
  std::chrono::microseconds turnaround{1000};
  std::chrono::microseconds packet{0};
  bool echo = false;
  std::vector<TrafficEntry> traffic;
  std::size_t droppedRequests = 0;
  // Zero point of both the echoed time stamps and the elapsed time handed to Instrument::Handle.
  const Clock::time_point epoch = Clock::now();
};

SimulatedLine::SimulatedLine() : state_(std::make_shared<State>()) {}

void SimulatedLine::AddInstrument(const Instrument& instrument) {
  std::lock_guard lock(state_->mu);
  // The order of adding matters: when several instruments would answer one request, the earliest
  // in this list is heard.
  state_->instruments.push_back(instrument);
}

void SimulatedLine::WithInstruments(const std::function<void(std::vector<Instrument>&)>& fn) {
  std::lock_guard lock(state_->mu);
  // `fn` must not call back into this line's locking methods: the mutex is not recursive.
  fn(state_->instruments);
}

std::vector<Instrument> SimulatedLine::Instruments() const {
  std::lock_guard lock(state_->mu);
  // A copy, so changes to it do not reach the line; use WithInstruments for that.
  return state_->instruments;
}

void SimulatedLine::AddFault(const FaultRule& rule) {
  std::lock_guard lock(state_->mu);
  // The count starts at 0, so matches before this moment do not use up `skip`. Rules added earlier
  // take precedence in FaultOfReply.
  state_->faults.push_back({rule, 0});
}

void SimulatedLine::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->faults.clear();
}

void SimulatedLine::SetTurnaround(std::chrono::microseconds turnaround) {
  std::lock_guard lock(state_->mu);
  // A negative turnaround becomes 0, so that it cannot start a reply before its request has been
  // received.
  state_->turnaround = std::max(turnaround, std::chrono::microseconds(0));
}

void SimulatedLine::SetDeliveryPacket(std::chrono::microseconds packet) {
  std::lock_guard lock(state_->mu);
  state_->packet = std::max(packet, std::chrono::microseconds(0));
}

std::vector<TrafficEntry> SimulatedLine::Traffic() const {
  std::lock_guard lock(state_->mu);
  return state_->traffic;
}

std::vector<TrafficEntry> SimulatedLine::Requests() const {
  std::lock_guard lock(state_->mu);
  std::vector<TrafficEntry> out;
  for (const auto& e : state_->traffic)
    if (e.direction == TrafficEntry::Direction::Request) out.push_back(e);
  return out;
}

void SimulatedLine::ClearTraffic() {
  std::lock_guard lock(state_->mu);
  // WaitForRequests and WaitForReplies count what is in the log, so clearing restarts their
  // counts; droppedRequests keeps its value.
  state_->traffic.clear();
}

namespace {

std::size_t CountOf(const std::vector<TrafficEntry>& traffic, TrafficEntry::Direction direction) {
  return static_cast<std::size_t>(
      std::count_if(traffic.begin(), traffic.end(),
                    [direction](const TrafficEntry& e) { return e.direction == direction; }));
}

}  // namespace

bool SimulatedLine::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mu);
  // The condition is tested before waiting, so enough entries already logged return true at once.
  // `count` is the total in the log, not the number still to come. The wait releases the mutex,
  // which lets Log add entries.
  return state_->trafficChanged.wait_for(lock, timeout, [&] {
    return CountOf(state_->traffic, TrafficEntry::Direction::Request) >= count;
  });
}

bool SimulatedLine::WaitForReplies(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mu);
  return state_->trafficChanged.wait_for(lock, timeout, [&] {
    return CountOf(state_->traffic, TrafficEntry::Direction::Reply) >= count;
  });
}

void SimulatedLine::NoteDroppedRequests(std::size_t count) {
  if (count == 0) return;
  {
    std::lock_guard lock(state_->mu);
    state_->droppedRequests += count;
  }
  // Notified after the lock is released, so a woken thread does not run straight into a held
  // mutex.
  state_->trafficChanged.notify_all();
}

bool SimulatedLine::WaitForDroppedRequests(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mu);
  return state_->trafficChanged.wait_for(lock, timeout,
                                         [&] { return state_->droppedRequests >= count; });
}

void SimulatedLine::SetEcho(bool echo) {
  std::lock_guard lock(state_->mu);
  state_->echo = echo;
}

bool SimulatedLine::Echo() const {
  std::lock_guard lock(state_->mu);
  return state_->echo;
}

void SimulatedLine::Log(TrafficEntry entry) {
  std::string line;
  {
    std::lock_guard lock(state_->mu);
    // The text is made before the entry is moved into the log; afterwards its bytes would be gone.
    if (state_->echo) {
      const double t = std::chrono::duration<double>(entry.firstByte - state_->epoch).count();
      char head[64];
      std::snprintf(head, sizeof head, "[%10.4f] %5d %s ", t, entry.baud,
                    entry.direction == TrafficEntry::Direction::Request ? "->" : "<-");
      line = head + HexBytes(entry.bytes.data(), entry.bytes.size()) + "\n";
    }
    state_->traffic.push_back(std::move(entry));
  }
  state_->trafficChanged.notify_all();
  // Printed outside the lock, so a slow terminal does not hold up the line. Entries logged from
  // different threads may therefore print in another order than they were logged.
  if (!line.empty()) std::fputs(line.c_str(), stderr);
}

void SimulatedLine::LogReply(TrafficEntry entry) {
  // A TrafficEntry starts out as a Request, so the direction is set here whatever the transport
  // passed.
  entry.direction = TrafficEntry::Direction::Reply;
  Log(std::move(entry));
}

void SimulatedLine::ReportVanished() const {
  if (Echo()) std::fprintf(stderr, "k5861-sim: the port has vanished\n");
}

ReplyPlan ShapeReply(const ReplyBytes& reply, const std::optional<FaultRule>& fault,
                     Clock::time_point start, int baud) {
  const auto ct = CharacterTime(TimedRate(baud));
  ReplyPlan plan;
  plan.baud = baud;
  // Working copy: the cases that `break` change it and share the single push at the end, while
  // those that `return` have laid out the plan themselves.
  std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
  const auto splitAt = [&](const FaultRule& rule) {
    // Clamped to the reply's length, so -3 means 0 and 99 means the whole reply, and the iterators
    // built from it stay in range.
    return static_cast<std::size_t>(std::clamp(rule.splitAt, 0, static_cast<int>(bytes.size())));
  };

  if (fault) {
    switch (fault->fault) {
      case Fault::Silent:
      case Fault::IgnoreRequest:  // never a reply's fault
        return plan;
      case Fault::BadChecksum:
        // Wraps from 255 to 0, so the byte differs from the instrument's checksum in each case.
        ++bytes[kRepChecksum];
        break;
      case Fault::ShortReply:
        // With splitAt 0 nothing is left and no piece is made, which looks like a silent line.
        bytes.resize(splitAt(*fault));
        break;
      case Fault::TrailingGarbage:
        bytes.insert(bytes.end(), static_cast<std::size_t>(std::max(fault->extraBytes, 0)), 0xFF);
        break;
      case Fault::SplitReply: {
        const std::size_t at = splitAt(*fault);
        // By default the pause is well beyond the port's inter-byte time-out, so the program's
        // first read surely ends with the first part.
        const int pauseMs =
            fault->pauseMs > 0 ? fault->pauseMs : 2 * PortTimeoutConstantMs(TimedRate(baud)) + 20;
        std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + at);
        std::vector<std::uint8_t> tail(bytes.begin() + at, bytes.end());
        // The head's last byte arrives `at` character times after the start.
        const auto resume =
            start + static_cast<long long>(at) * ct + std::chrono::milliseconds(pauseMs);
        // An empty half gives no piece. With splitAt 0 the whole reply is the tail and simply
        // comes later by the pause.
        if (!head.empty()) plan.pieces.push_back({std::move(head), start});
        if (!tail.empty()) plan.pieces.push_back({std::move(tail), resume});
        return plan;
      }
      case Fault::OtherKind:
        // The fault changes identification replies only; a reply to another command goes out
        // unchanged, yet it has already counted as one of the rule's matches.
        if (bytes[kRepCommand] == kCmdReadInfo) {
          // In an identification reply the kind letter travels in the mantissa's high byte. The
          // checksum is then made anew, so the frame still passes as valid.
          bytes[kRepMantissaHigh] = static_cast<std::uint8_t>(fault->asKind);
          ReplyBytes changed{};
          std::copy_n(bytes.begin(), kReplySize, changed.begin());
          bytes[kRepChecksum] = ReplyChecksum(changed);
        }
        break;
      case Fault::Late:
        // With the default pauseMs of 0 this is no different from an ordinary reply.
        plan.pieces.push_back(
            {std::move(bytes), start + std::chrono::milliseconds(fault->pauseMs)});
        return plan;
      case Fault::Vanish:
        // With splitAt 0 no byte goes out, but vanishAt is still set and the port dies all the
        // same.
        bytes.resize(splitAt(*fault));
        // The hang-up discards what the program has not read yet, so the line dies only when
        // the whole reply would have been through: a program reading along gets the first part.
        plan.vanishAt = start + static_cast<long long>(kReplySize) * ct + kVanishGrace;
        break;
    }
  }
  if (!bytes.empty()) plan.pieces.push_back({std::move(bytes), start});
  return plan;
}

ReplyPlan SimulatedLine::Answer(const ReceivedRequest& request) {
  const int baud = request.baud;
  // Worked out from the first byte, not read from the clock, so a transport that runs late does
  // not shift the reply. At 2400 baud and the default 1 ms turnaround the reply starts about 34.3
  // ms after the request's first byte.
  const auto received = request.firstByte + 8 * CharacterTime(TimedRate(baud));

  TrafficEntry logged;
  logged.direction = TrafficEntry::Direction::Request;
  logged.firstByte = request.firstByte;
  logged.lastByte = received;
  logged.bytes.assign(request.bytes.begin(), request.bytes.end());
  logged.baud = baud;

  const RequestBytes& bytesIn = request.bytes;
  // A garbled request is logged but returns before the fault rules, so it uses up none of their
  // counts.
  if (bytesIn[kReqEnd] != kEndByte || bytesIn[kReqChecksum] != RequestChecksum(bytesIn)) {
    Log(std::move(logged));
    return ReplyPlan{
        {}, std::nullopt, baud};  // a garbled request is ignored, as an instrument would
  }

  const std::uint8_t address = bytesIn[kReqAddress];
  const std::uint8_t command = bytesIn[kReqCommand];
  std::optional<ReplyBytes> reply;
  std::optional<FaultRule> fault;
  std::chrono::microseconds turn;
  std::chrono::microseconds packet;
  {
    // One lock spans the ignore rules, the instruments and the choice of fault, so no other thread
    // changes them in between. It must end before Log, which takes the same mutex.
    std::lock_guard lock(state_->mu);
    if (!Ignored(state_->faults, address, command)) {
      const int rateIndex = BaudIndexOf(baud);
      const double elapsed = std::chrono::duration<double>(received - state_->epoch).count();
      // A cut sent to the broadcast address skips the address test below, so each instrument
      // listening at this rate takes it.
      const bool broadcastCut = command == kCmdRecordCut && address == kRecordCutAddress;
      for (auto& inst : state_->instruments) {
        if (inst.baudIndex >= 0 && inst.baudIndex != rateIndex) continue;  // hears only noise
        if (inst.address != address && !broadcastCut) continue;
        // Every addressed instrument applies the request; when several would answer, the
        // first one in the list is the one heard.
        auto answer = inst.Handle(bytesIn, elapsed);
        if (answer && !reply) reply = answer;
      }
    }
    // Chosen only when there is a reply, so a write or an ignored request does not use up a reply
    // fault.
    if (reply) fault = FaultOfReply(state_->faults, address, command);
    turn = state_->turnaround;
    packet = state_->packet;
  }
  // Logged once the instruments have taken it: whoever sees the request sees its effect.
  Log(std::move(logged));
  if (!reply) return ReplyPlan{{}, std::nullopt, baud};
  ReplyPlan plan = ShapeReply(*reply, fault, received + turn, baud);
  // The pieces keep their times on the line; the packet goes along so that the transport can apply
  // HandedOver to them.
  plan.packet = packet;
  return plan;
}

}  // namespace k5861::sim
