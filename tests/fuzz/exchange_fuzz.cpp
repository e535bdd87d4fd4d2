// The exchange's reply assembly on a scripted port fed arbitrary splits and failures: a true
// result always holds a reply whose checksum is right, a false one always says why, and a port
// that failed for good is reported lost.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "fuzz_check.h"
#include "link/commands.h"
#include "link/exchange.h"

using k5861::fuzz::Require;

namespace {

using namespace k5861;

// Plays the fuzz input: each read takes a control byte (a failure, or how many bytes come) and
// then that many bytes.
class ScriptedPort final : public SerialPort {
 public:
  ScriptedPort(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  int Read(std::uint8_t* buffer, int count) override {
    if (gone_) return -1;
    const int control = Next();
    if (control < 0) return 0;  // the script is over: time-outs from now on
    if (control >= 0xF8) {      // a failed call; the last few values stand for a hang-up
      gone_ = control >= 0xFC;
      error_ =
          SerialError{gone_ ? SerialErrorKind::HangUp : SerialErrorKind::Io, 5, "scripted", {}, {}};
      return -1;
    }
    const int n = std::min(control % 12, count);
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>(std::max(Next(), 0));
    return n;
  }
  int Write(const std::uint8_t*, int count) override { return gone_ ? -1 : count; }
  void DiscardInput() override {}
  SerialError LastError() const override { return error_; }

  bool Done() const { return pos_ >= size_; }
  int Next() { return pos_ < size_ ? data_[pos_++] : -1; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool gone_ = false;
  SerialError error_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  LinkHooks hooks;
  hooks.portName = [] { return std::string("scripted"); };
  hooks.baudRate = [] { return 19200; };
  hooks.sleepMs = [](int) {};
  ScriptedPort* script = nullptr;
  hooks.openPort = [&](const std::string&, int, const SerialTimeouts&, SerialError*) {
    auto port = std::make_unique<ScriptedPort>(data + 1, size - 1);
    script = port.get();
    return std::unique_ptr<SerialPort>(std::move(port));
  };
  Link link(hooks);
  link.OpenPort();
  const bool viaTransact = (data[0] & 1) != 0;
  for (int exchange = 0; exchange < 64 && !script->Done(); ++exchange) {
    const int before = link.Activity();
    const bool good = viaTransact ? link.Transact(1, kCmdReadVoltage) : link.ReadReply();
    if (good) {
      Require(ReplyChecksumOk(link.ReplyFrame), "a good reply's checksum holds");
      Require(link.LastReplyFailure() == ReplyFailure::None, "a good reply names no failure");
      Require(link.Activity() == (before + 1) % kActivityMax, "a good reply moves the bar by one");
    } else {
      Require(link.LastReplyFailure() != ReplyFailure::None, "a failed reply says why");
      Require(link.Activity() == before, "a failed reply leaves the bar");
    }
    if (link.LastError().kind == SerialErrorKind::HangUp)
      Require(link.PortLost(), "a hung-up port is lost");
  }
  link.ClosePort();
  return 0;
}
