// A verification against the simulator's instant line: the operator's part played by a prompt
// that puts each point's reference on the simulated instrument's input when asked to apply it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/baud.h"
#include "link/exchange.h"
#include "sim/instrument.h"
#include "sim/simulated_line.h"
#include "support/instant_line.h"
#include "support/sim_line.h"
#include "verification/verification.h"

namespace k5861::verification::test {

constexpr int kFastIndex = 8;  // 19200 baud

class BenchPrompt : public OperatorPrompt {
 public:
  explicit BenchPrompt(sim::SimulatedLine& line) : line_(line) {}

  bool ApplyReference(const Point& point, Stage stage) override {
    asked.push_back({point.channel, stage});
    if (beforeApply) beforeApply(static_cast<int>(asked.size()) - 1, point, stage);
    if (refuseAt >= 0 && static_cast<int>(asked.size()) > refuseAt) return false;
    line_.WithInstruments([&](std::vector<sim::Instrument>& instruments) {
      EXPECT_TRUE(instruments.at(0).SetApplied(point.channel, point.reference)) << point.channel;
    });
    return true;
  }
  bool ConfirmCalibration() override {
    ++warnings;
    return confirm;
  }
  void Progress(int done, int total) override { progress.push_back({done, total}); }

  struct Asked {
    std::string channel;
    Stage stage;
  };
  std::vector<Asked> asked;
  int warnings = 0;
  bool confirm = true;
  int refuseAt = -1;  // the question (counted from 0) from which on the operator says no
  // Called before each reference is applied, with the question's number.
  std::function<void(int, const Point&, Stage)> beforeApply;
  std::vector<std::pair<int, int>> progress;

 private:
  sim::SimulatedLine& line_;
};

class VerificationTest : public ::testing::Test {
 protected:
  // One instrument of `kind` at address 0 with `gainErrors` (channel, percent) on the bench.
  void Start(char kind, std::uint8_t version,
             const std::vector<std::pair<std::string, double>>& gainErrors) {
    sim::Instrument inst = sim::Instrument::Make(kind, 0, version);
    inst.baudIndex = kFastIndex;
    for (const auto& [channel, percent] : gainErrors)
      ASSERT_TRUE(inst.SetGainError(channel, percent)) << channel;
    line.AddInstrument(inst);
    LinkHooks hooks = k5861::test::InstantLineHooks(line, &baud, waits);
    hooks.writePause = [this] { ++writePauses; };
    link = std::make_unique<Link>(hooks);
    link->OpenPort();
    record.instrument.address = 0;
    record.instrument.baud = baud;
    record.instrument.kind = static_cast<std::uint8_t>(kind);
    record.instrument.version = version;
  }

  // A fresh line, link, prompt and record, for the next case of a table.
  void Reset() {
    link.reset();
    line = sim::SimulatedLine();
    prompt.asked.clear();
    prompt.progress.clear();
    prompt.warnings = 0;
    writePauses = 0;
    record = Record{};
  }

  void Points(const std::vector<Point>& points) {
    record.points.clear();
    for (const Point& p : points) record.points.emplace_back(p);
  }

  void RunIt() { verification::Run(*link, record, prompt); }

  // The requests on the wire as "address command d0 d1 d2".
  std::vector<std::string> Wire() const { return k5861::test::RequestTexts(line); }

  sim::SimulatedLine line;
  int baud = kBaudRates[kFastIndex];
  std::shared_ptr<k5861::test::InstantLineLog> waits =
      std::make_shared<k5861::test::InstantLineLog>();
  int writePauses = 0;
  std::unique_ptr<Link> link;
  BenchPrompt prompt{line};
  Record record;
};

}  // namespace k5861::verification::test
