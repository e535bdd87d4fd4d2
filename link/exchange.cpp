/*
 * Runs the request and reply exchanges over one serial port and gives each failed reply a
 * ReplyFailure reason. Transact and Probe differ in how they wait for an answer: both write
 * through SendRequest, and any bytes that come are judged in FinishReply. Failures go through
 * Fail, which sets unsettled_ so that the next SendRequest knows late bytes may still be on their
 * way. OpenPort has to succeed before Transact or Probe will write.
 */
#include "link/exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "link/baud.h"
#include "link/commands.h"

namespace k5861 {

Link::Link(LinkHooks hooks) : hooks_(std::move(hooks)) {}

Link::~Link() = default;

int SettleQuietMs(int baud) { return PortTimeoutConstantMs(baud) + kTurnaroundAllowanceMs; }

int Link::Baud() const {
  const int baud = hooks_.baudRate ? hooks_.baudRate() : 0;
  // The baud box always shows one of the nine rates; a missing hook must not divide by zero.
  return baud > 0 ? baud : kBaudRates[kDefaultBaudIndex];
}

void Link::SleepMs(int ms) {
  if (ms <= 0) return;
  if (hooks_.sleepMs)
    hooks_.sleepMs(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Link::OpenPort() {
  if (portOpen_) return;  // nothing is reopened or reconfigured
  const std::string name = hooks_.portName ? hooks_.portName() : std::string();
  // Read once, so that the port's rate and the timeouts derived from it agree even if the hook's
  // answer changes.
  const int baud = Baud();
  const SerialTimeouts timeouts = TimeoutsForBaud(baud);
  std::unique_ptr<SerialPort> port;
  // This preset reason is reported when no name is selected, since no opener is then called to
  // replace it.
  SerialError error{SerialErrorKind::NotFound, 0, "no port selected", {}, {}};
  if (!name.empty())
    port = hooks_.openPort ? hooks_.openPort(name, baud, timeouts, &error)
                           : OpenSerialPort(name, baud, timeouts, &error);
  if (!port) {
    // An opener can return null with the error cleared; the failure must still leave a reason in
    // LastError().
    if (!error) error = SerialError{SerialErrorKind::Io, 0, {}, {}, {}};
    lastError_ = error;
    const std::string message = PortOpenMessage(name, lastError_);
    if (hooks_.openFailed) hooks_.openFailed(message);
    throw OperatorError(message);
  }
  PortHandle = std::move(port);
  portOpen_ = true;
  // A HangUp kept from the previous port would make PortLost() report the new one as lost.
  lastError_ = {};
}

void Link::ClosePort() {
  if (hooks_.stopTimer) hooks_.stopTimer();
  portOpen_ = false;
  PortHandle.reset();
  // Runs last, so the hook already finds PortOpen() false and the handle released.
  if (hooks_.portClosed) hooks_.portClosed();
}

bool Link::SendRequest(std::uint8_t address, std::uint8_t command) {
  CompleteRequest(RequestFrame, address, command);
  if (!PortHandle) return false;
  // Drops only what has already arrived; Settle below deals with bytes still on their way.
  PortHandle->DiscardInput();
  if (checks_.settle && unsettled_) Settle();
  // Cleared whether or not settling was enabled or reached silence, so one failed read causes at
  // most one settle.
  unsettled_ = false;
  if (PortHandle->Write(RequestFrame.data(), static_cast<int>(RequestFrame.size())) >= 0) {
    Observe({TrafficEvent::Kind::Request, ReplyFailure::None, RequestFrame.data(),
             static_cast<int>(RequestFrame.size())});
    return true;
  }
  lastError_ = PortHandle->LastError();
  return false;
}

// `buffer` must have room for kReplySize bytes. Zero means that nothing came, a negative result
// that there is no port or the read failed.
int Link::ReadInto(std::uint8_t* buffer) {
  if (!PortHandle) return -1;
  const int got = PortHandle->Read(buffer, static_cast<int>(kReplySize));
  if (got < 0) lastError_ = PortHandle->LastError();
  return got;
}

void Link::Settle() {
  const int quietMs = SettleQuietMs(Baud());
  int dropped = 0;
  // Each pass starts a new full quiet wait. The cap is tested before a read of up to 10 bytes, so
  // 63 dropped bytes still allow another read, 73 in all.
  while (dropped < kMaxSettleBytes && PortHandle->WaitForInput(quietMs)) {
    ReplyBytes bytes{};
    const int got = PortHandle->Read(bytes.data(), static_cast<int>(bytes.size()));
    if (got <= 0) return;  // a failed port shows on the exchange that follows
    dropped += got;
    Observe({TrafficEvent::Kind::Dropped, ReplyFailure::None, bytes.data(), got});
  }
}

// The result is false in every case, so callers can return it directly.
bool Link::Fail(ReplyFailure reason, const std::uint8_t* bytes, int count) {
  replyFailure_ = reason;
  unsettled_ = true;
  Observe({TrafficEvent::Kind::FailedReply, reason, bytes, bytes == nullptr ? 0 : count});
  return false;
}

void Link::Observe(const TrafficEvent& event) {
  if (hooks_.traffic) hooks_.traffic(event);
}

bool Link::FinishReply(int first) {
  if (first != static_cast<int>(kReplySize)) {
    ReplyBytes second{};
    // The second read may bring 10 bytes even after a first of 4. Placed straight behind those,
    // they would run past the end of ReplyFrame, so they get their own buffer.
    const int more = ReadInto(second.data());
    // Counts are trusted only within the buffer: a failed read (-1) never pairs with another.
    if (first < 0 || more < 0) return Fail(ReplyFailure::PortLost);
    if (first + more == 0) return Fail(ReplyFailure::TimedOut);
    if (first + more != static_cast<int>(kReplySize)) {
      // The observer sees every byte that came; the reply buffer keeps the first read's.
      std::array<std::uint8_t, 2 * kReplySize> came{};
      std::copy_n(ReplyFrame.begin(), first, came.begin());
      std::copy_n(second.begin(), more, came.begin() + first);
      // Reads of 4 and 10 bytes end here with 14 reported, while 4 and 6 make a whole frame.
      return Fail(ReplyFailure::Short, came.data(), first + more);
    }
    // The frame is the first read's bytes followed by the second read's (first may be 0).
    std::copy_n(second.begin(), more, ReplyFrame.begin() + first);
  }
  if (!ReplyChecksumOk(ReplyFrame))
    return Fail(ReplyFailure::BadChecksum, ReplyFrame.data(), static_cast<int>(kReplySize));
  const bool repeats = RepeatsRequest(RequestFrame, ReplyFrame);
  // For a request to address 5, a reply with the same command and address 7 counts as another's.
  // If the command differs too, only requireEcho refuses it.
  const bool other = ReplyFrame[kRepCommand] == RequestFrame[kReqCommand] &&
                     ReplyFrame[kRepAddress] != RequestFrame[kReqAddress];
  if ((checks_.requireEcho && !repeats) || (checks_.refuseOthers && other))
    return Fail(ReplyFailure::Stray, ReplyFrame.data(), static_cast<int>(kReplySize));
  replyFailure_ = ReplyFailure::None;
  Observe({TrafficEvent::Kind::Reply, ReplyFailure::None, ReplyFrame.data(),
           static_cast<int>(kReplySize)});
  AdvanceActivity();
  return true;
}

bool Link::ReadReply() { return FinishReply(ReadInto(ReplyFrame.data())); }

bool Link::Transact(std::uint8_t address, std::uint8_t command) {
  if (hooks_.pumpMessages) hooks_.pumpMessages();
  // A handler run by the message pump may have closed the port, so the flag is tested only after
  // pumping.
  if (!portOpen_) return Fail(ReplyFailure::PortLost);
  if (!SendRequest(address, command)) return Fail(ReplyFailure::PortLost);
  // 180000/baud ms is 180 bit times, the 8 request and 10 reply bytes at ten bits each: 9 ms at
  // 19200 baud.
  SleepMs(TransactWaitMs(Baud()));
  const int first = ReadInto(ReplyFrame.data());
  if (first != static_cast<int>(kReplySize)) SleepMs(SecondReadWaitMs(Baud()));
  return FinishReply(first);
}

bool Link::Probe(std::uint8_t address, std::uint8_t command, int quietMs) {
  if (hooks_.pumpMessages) hooks_.pumpMessages();
  if (!portOpen_) return Fail(ReplyFailure::PortLost);
  if (!SendRequest(address, command)) return Fail(ReplyFailure::PortLost);
  if (!PortHandle->WaitForInput(quietMs)) {
    // A port that failed is gone for good (every failure of the wait is a hang-up); an older
    // error of a port that still works does not make this silence a lost port.
    if (PortHandle->LastError().kind == SerialErrorKind::HangUp) {
      // PortLost() looks at lastError_, so the port's own error has to be copied there.
      lastError_ = PortHandle->LastError();
      return Fail(ReplyFailure::PortLost);
    }
    return Fail(ReplyFailure::TimedOut);
  }
  return ReadReply();
}

bool Link::SendCommand(std::uint8_t address, std::uint8_t command) {
  const bool written = SendRequest(address, command);
  const CommandInfo* info = FindCommand(command);
  // A command missing from the table gets no pause.
  if (info != nullptr && !info->ReadsReply()) WritePause();
  return written;
}

void Link::WritePause() {
  if (hooks_.writePause)
    hooks_.writePause();
  else
    SleepMs(static_cast<int>(kWritePause.count()));
}

void Link::AdvanceActivity() {
  // Position 98 steps to 99, and 99 wraps to 0.
  activity_ = activity_ + 1 >= kActivityMax ? 0 : activity_ + 1;
  if (hooks_.activity) hooks_.activity(activity_);
}

}  // namespace k5861
