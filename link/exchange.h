// The one port of the program and the exchange primitives every window and poll step uses.
//
// The link knows nothing of widgets: the port name, the baud rate, what closing the port does
// to the window (poll timer off, "Стоп" down), the activity bar and the message pump all come
// in through LinkHooks, set once by the owner (the main window, or a test).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "link/frame.h"
#include "link/serial_error.h"
#include "link/serial_port.h"

namespace k5861 {

// An error that ends the operation that raised it and reaches the operator as a message box.
class OperatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Range of the activity counter: it runs 0..kActivityMax-1 and wraps to 0.
inline constexpr int kActivityMax = 100;

// Why the last reply was not taken.
enum class ReplyFailure {
  None,         // the reply was good
  TimedOut,     // not one byte came
  Short,        // the two reads did not bring exactly 10 bytes between them
  BadChecksum,  // 10 bytes whose checksum does not hold
  PortLost,     // the port failed (hang-up, I/O error) or was closed
  Stray,        // 10 good bytes that do not repeat the request's address and command, from an
                // instrument known to repeat them (ReplyChecks::requireEcho): another's reply
};

// The checks a long-running poll of the services puts on the line. Both are off by default: the
// window and the one-shot commands take a reply with a good checksum whatever its bytes 1 and 2
// hold, as the instruments were designed to be read.
struct ReplyChecks {
  // After a failed read, the next request waits until the line has been quiet for
  // SettleQuietMs(baud); what arrives meanwhile (a late reply, the rest of a broken one) is
  // dropped and reported as a Dropped event.
  bool settle = false;
  // A reply must repeat the request's address and command in its bytes 1 and 2; one that does
  // not fails as ReplyFailure::Stray. Set only for an instrument whose identification replies
  // have shown that it repeats them.
  bool requireEcho = false;
  // A reply that repeats the request's command but names another address is another
  // instrument's (a late reply to an earlier request), whatever this one is known to do: it
  // fails as ReplyFailure::Stray.
  bool refuseOthers = false;
};

// Allowance for the instrument's turnaround and a USB adapter's latency timer (16 ms on common
// FTDI chips) in the settle time.
inline constexpr int kTurnaroundAllowanceMs = 30;
// How long the line must stay quiet before a request that follows a failed read: the line time
// of a reply (100 bits) and the turnaround allowance.
int SettleQuietMs(int baud);
// True when `reply` repeats the address and command of `request` in its bytes 1 and 2.
inline bool RepeatsRequest(const RequestBytes& request, const ReplyBytes& reply) {
  return reply[kRepAddress] == request[kReqAddress] && reply[kRepCommand] == request[kReqCommand];
}

// Bytes taken off a line that will not fall quiet before the request goes out anyway: a line
// that chatters without end must not stop the poll.
inline constexpr int kMaxSettleBytes = 64;

// One request written or one reply read, as an observer of the line sees it.
struct TrafficEvent {
  // Dropped: bytes taken off the line while it settled after a failed read (ReplyChecks).
  enum class Kind { Request, Reply, FailedReply, Dropped };
  Kind kind = Kind::Request;
  ReplyFailure failure = ReplyFailure::None;  // why a failed reply failed
  // The request's 8 bytes; the reply's 10; for a failed reply every byte that came, in order
  // (the 10 of a bad checksum or a stray, the 0 to 20 of a short reply, none for a time-out or a
  // lost port); the bytes dropped while settling. Valid only during the call that reports the
  // event.
  const std::uint8_t* bytes = nullptr;
  int count = 0;
};

struct LinkHooks {
  // The port selected now; empty when none is selected.
  std::function<std::string()> portName;
  // The number shown in the baud box now. Every baud-derived time is taken from it.
  std::function<int()> baudRate;
  // Called by ClosePort before the port is closed (the window disables its poll timer).
  std::function<void()> stopTimer;
  // Called by ClosePort after the port is closed (the window pushes "Стоп" down).
  std::function<void()> portClosed;
  // Called after every good reply with the new activity position 0..99.
  std::function<void(int)> activity;
  // Lets the window process pending messages; Transact calls it before each exchange.
  std::function<void()> pumpMessages;
  // A fixed wait; the default sleeps the thread.
  std::function<void(int ms)> sleepMs;
  // The pause after a request that changes the instrument; the default waits kWritePause
  // through sleepMs. Tests may note it in place of waiting.
  std::function<void()> writePause;
  // Told of every request written and every reply read or failed (a traffic view, a log).
  std::function<void(const TrafficEvent&)> traffic;
  // Called with the operator's message when an open fails, before OpenPort throws it (the
  // window prints it to stderr too, for a log and for a window hidden behind others).
  std::function<void(const std::string&)> openFailed;
  // Opens a port; the default is OpenSerialPort. Tests may put a fake here. On failure it
  // returns nullptr and puts the reason into the SerialError.
  std::function<std::unique_ptr<SerialPort>(const std::string&, int, const SerialTimeouts&,
                                            SerialError*)>
      openPort;
};

class Link {
 public:
  explicit Link(LinkHooks hooks = {});
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // The one request and the one reply buffer. Callers write d0..d2 before a send and read the
  // reply's fields after a true result; a failed read leaves whatever bytes it got here.
  RequestBytes RequestFrame{};
  ReplyBytes ReplyFrame{};

  bool PortOpen() const { return portOpen_; }

  // Opens and configures the selected port at the shown rate, unless it is already open (then
  // nothing is reopened or reconfigured). Throws OperatorError when the port cannot be opened:
  // kPortOpenError, then the path, the reason and what to do (PortOpenMessage); PortOpen() then
  // stays false and LastError() holds the reason.
  void OpenPort();
  // Stops the timer (hook), marks the port closed, closes the handle if one is held, then
  // reports the closed state (hook). Safe when already closed.
  void ClosePort();
  // Completes RequestFrame for `address` and `command`, drops whatever the receive side holds
  // (so that stray bytes cannot shift the replies that follow), and writes the 8 bytes in one
  // call. True when the write call succeeded. With ReplyChecks::settle and a failed read before
  // it, it first waits for the line to fall quiet (SettleQuietMs).
  bool SendRequest(std::uint8_t address, std::uint8_t command);
  // Reads one reply, no wait before it: one read of up to 10 bytes and, when it did not bring
  // 10, one more at once; the two must bring exactly 10 bytes between them and the checksum
  // must hold. A good reply advances the activity counter.
  bool ReadReply();
  // Pumps messages, then (port open) sends, waits round(180000/baud) ms, reads; a short first
  // read is followed, after round(20000/baud) ms, by one more. False at once when the port is
  // closed, without writing.
  bool Transact(std::uint8_t address, std::uint8_t command);
  // A question that does not wait out silence: pumps messages, then (port open) sends, and
  // waits at most `quietMs` from the write for the reply's first byte. When one comes the reply
  // is read as ReadReply reads it (true when it is good); when the line stays quiet it is a
  // time-out at once. False without writing when the port is closed.
  bool Probe(std::uint8_t address, std::uint8_t command, int quietMs);
  // SendRequest, then, for a command the command table marks as unanswered (the writes, the
  // calibrations, the cut trigger), WritePause. True when the write call succeeded.
  bool SendCommand(std::uint8_t address, std::uint8_t command);
  // The fixed pause after a request that changes the instrument (kWritePause), through the
  // link's wait like every other fixed wait.
  void WritePause();

  // The checks of a long-running poll (ReplyChecks); none by default. May change between
  // exchanges (requireEcho is the instrument's, set before each of its exchanges).
  void SetReplyChecks(const ReplyChecks& checks) { checks_ = checks; }
  const ReplyChecks& Checks() const { return checks_; }

  // Why the last ReadReply or Transact returned false (None after a good one).
  ReplyFailure LastReplyFailure() const { return replyFailure_; }
  // The reason of the last failure of the port: the open, a write or a read. Kept after the
  // port is closed, cleared by the next good open.
  const SerialError& LastError() const { return lastError_; }
  // The open port hung up (adapter pulled out, far end gone): every call on it fails until it
  // is closed. The owner closes it and says so.
  bool PortLost() const { return portOpen_ && lastError_.kind == SerialErrorKind::HangUp; }

  int Activity() const { return activity_; }
  void SetActivity(int position) { activity_ = position; }

  LinkHooks& Hooks() { return hooks_; }
  // The rate every baud-derived time is computed from: the baud box's rate as it is now.
  int Baud() const;

 private:
  void SleepMs(int ms);
  // Second read of a split reply and the checksum; `first` is the count of the first read.
  bool FinishReply(int first);
  // One read of up to a frame into `buffer`; a failed call keeps the port's reason.
  int ReadInto(std::uint8_t* buffer);
  // Notes `reason` and tells the observer of the `count` bytes at `bytes` that came.
  bool Fail(ReplyFailure reason, const std::uint8_t* bytes = nullptr, int count = 0);
  // Tells the traffic observer, if there is one.
  void Observe(const TrafficEvent& event);
  void AdvanceActivity();
  // With ReplyChecks::settle, after a failed read: waits for a quiet line, dropping what comes.
  void Settle();

  LinkHooks hooks_;
  ReplyChecks checks_;
  bool unsettled_ = false;  // a read failed since the last request
  std::unique_ptr<SerialPort> PortHandle;
  bool portOpen_ = false;
  int activity_ = 0;
  ReplyFailure replyFailure_ = ReplyFailure::None;
  SerialError lastError_;
};

}  // namespace k5861
