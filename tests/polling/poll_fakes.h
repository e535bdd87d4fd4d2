// Test doubles for the poll steps: a scripted port behind a real Link, and a view that records
// what the steps show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/exchange.h"
#include "link/frame.h"
#include "polling/poll_steps.h"

namespace k5861::test {

using Bytes = std::vector<std::uint8_t>;

// What the line brings back for one written request: the bytes the instrument sends (empty:
// silent). `index` counts the requests written since the line was made, from 0.
using Responder = std::function<Bytes(const RequestBytes& request, std::size_t index)>;

// Shared by every port opened on it, so it outlives a close and reopen.
struct ScriptedLine {
  std::vector<RequestBytes> written;
  Responder respond;
};

// A port whose reads return what the responder produced for the writes before them. Bytes not
// read stay pending, as in a driver's buffer; a new port starts with none.
class FakePort : public SerialPort {
 public:
  explicit FakePort(std::shared_ptr<ScriptedLine> line) : line_(std::move(line)) {}

  int Write(const std::uint8_t* data, int count) override {
    RequestBytes frame{};
    std::copy_n(data, std::min<int>(count, static_cast<int>(frame.size())), frame.begin());
    const std::size_t index = line_->written.size();
    line_->written.push_back(frame);
    if (line_->respond) {
      const Bytes reply = line_->respond(frame, index);
      pending_.insert(pending_.end(), reply.begin(), reply.end());
    }
    return count;
  }

  int Read(std::uint8_t* buffer, int count) override {
    const int n = std::min<int>(count, static_cast<int>(pending_.size()));
    std::copy_n(pending_.begin(), n, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + n);
    return n;
  }

  void DiscardInput() override { pending_.clear(); }
  SerialError LastError() const override { return {}; }

 private:
  std::shared_ptr<ScriptedLine> line_;
  Bytes pending_;
};

// A well-formed reply with status word `status` and bytes 5..7.
inline Bytes ReplyFrameBytes(std::uint16_t status, std::uint8_t b5, std::uint8_t b6,
                             std::uint8_t b7) {
  Bytes r{0x10,
          0x00,
          0x00,
          static_cast<std::uint8_t>(status & 0xFF),
          static_cast<std::uint8_t>(status >> 8),
          b5,
          b6,
          b7,
          0x00,
          0x16};
  unsigned sum = 0;
  for (int i = 1; i <= 7; ++i) sum += r[i];
  r[8] = static_cast<std::uint8_t>(sum & 0xFF);
  return r;
}

// A reply carrying m * 2^e.
inline Bytes ValueReply(std::uint16_t status, std::int16_t m, std::int8_t e) {
  const auto u = static_cast<std::uint16_t>(m);
  return ReplyFrameBytes(status, static_cast<std::uint8_t>(u & 0xFF),
                         static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(e));
}

// A scripted instrument that answers every poll request of every kind: values by command and
// d0, status word kStatus, and the user text "Тест 42" in code page 866.
inline constexpr std::uint16_t kStatus = 0x00AB;
inline constexpr std::uint8_t kAnyD0 = 0xFF;

struct Raw {
  std::int16_t m;
  std::int8_t e;
};

// Values by command and d0 (kAnyD0: whatever d0 is).
inline const std::map<std::pair<std::uint8_t, std::uint8_t>, Raw>& Readings() {
  static const std::map<std::pair<std::uint8_t, std::uint8_t>, Raw> readings{
      {{0x49, 'a'}, {1536, -10}},  // 1.5
      {{0x49, 'b'}, {5, -1}},      // 2.5
      {{0x49, 'c'}, {7, -1}},      // 3.5
      {{0x55, 'a'}, {220, 0}},    {{0x55, 'b'}, {221, 0}},     {{0x55, 'c'}, {222, 0}},
      {{0x50, 'a'}, {100, 0}},    {{0x50, 'b'}, {200, 0}},     {{0x50, 'c'}, {300, 0}},
      {{0x50, '_'}, {-300, -2}},  // -75
      {{0x51, 'a'}, {-10, 0}},    {{0x51, 'b'}, {-20, 0}},     {{0x51, 'c'}, {-30, 0}},
      {{0x51, '_'}, {-60, 0}},    {{0x49, kAnyD0}, {19, -2}},  // 4.75
      {{0x55, kAnyD0}, {230, 0}}, {{0x46, kAnyD0}, {50, 0}},   {{0x91, kAnyD0}, {100, 0}},
      {{0x92, kAnyD0}, {5, 0}},   {{0x93, kAnyD0}, {1000, 0}},
  };
  return readings;
}

// "Тест 42" in code page 866, filled out with spaces.
inline std::string UserTextOem() {
  std::string text = "\x92\xA5\xE1\xE2 42";
  text.resize(32, ' ');
  return text;
}

inline Bytes ScriptedInstrument(const RequestBytes& request, std::size_t) {
  const std::uint8_t command = request[2];
  const std::uint8_t d0 = request[3];
  if (command == 0x9E)
    return ReplyFrameBytes(kStatus, static_cast<std::uint8_t>(UserTextOem()[d0 & 31]), 'P', 1);
  const auto& readings = Readings();
  auto it = readings.find({command, d0});
  if (it == readings.end()) it = readings.find({command, kAnyD0});
  if (it == readings.end()) return {};
  return ValueReply(kStatus, it->second.m, it->second.e);
}

class RecordingView : public PollView {
 public:
  void ShowField(Field field, const std::string& text) override {
    fields[field] = text;
    log.emplace_back(field, text);
  }
  std::uint8_t Address() const override { return address; }
  std::string DecimalSeparator() const override { return separator; }

  std::map<Field, std::string> fields;
  std::vector<std::pair<Field, std::string>> log;
  std::uint8_t address = 0x2A;
  std::string separator = ".";
};

// A real Link on a ScriptedLine, the poll state and a recording view, wired together.
struct PollBench {
  explicit PollBench(std::uint8_t kind, Responder respond = {})
      : line(std::make_shared<ScriptedLine>()), link(Hooks(line)), ctx{link, state, kind, view} {
    line->respond = std::move(respond);
    link.OpenPort();
  }

  static LinkHooks Hooks(const std::shared_ptr<ScriptedLine>& line) {
    LinkHooks hooks;
    hooks.portName = [] { return std::string("fake"); };
    hooks.baudRate = [] { return 19200; };
    hooks.sleepMs = [](int) {};
    hooks.openPort = [line](const std::string&, int, const SerialTimeouts&, SerialError*) {
      return std::unique_ptr<SerialPort>(std::make_unique<FakePort>(line));
    };
    return hooks;
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) RunPollStage(ctx);
  }

  std::shared_ptr<ScriptedLine> line;
  Link link;
  PollState state;
  RecordingView view;
  PollContext ctx;
};

}  // namespace k5861::test
