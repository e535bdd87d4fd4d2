// Test fixture for everything that runs in the main window: a simulated line with instruments,
// the window talking to it at 19200 baud, message boxes answered in code, modal dialogs driven
// in code, and the simulator's request log.
//
//   TEST_F(UiFixture, Example) {
//     StartLine({sim::Instrument::Make('U', 0)});
//     OnNextDialog([](QDialog& d) { ... d.reject(); });   // when the test expects a dialog
//     form->SpeedButtonStart->click();
//     ASSERT_TRUE(WaitUntil([&] { return Requests().size() > 3; }));
//     EXPECT_TRUE(boxes.empty());
//   }
//
// The 200 ms pauses after the writes are noted in `pauses` instead of waited for (see
// write_pauses.h); KeepRealWritePauses() brings them back for a test of the timing itself.
// InstantLine() takes the line time out as well, for the tests that do not look at it.
//
// No test waits on a human: a box nobody queued an answer for gets Ok (Yes for a question), and
// a dialog nobody queued an action for is rejected as soon as its modal loop runs.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "main/form_main.h"
#include "sim/instrument.h"
#include "sim/line_simulator.h"
#include "support/identified.h"
#include "support/instant_line.h"
#include "support/write_pauses.h"
#include "ui/language.h"
#include "ui/message_box.h"

namespace k5861::test {

using namespace std::chrono_literals;

inline constexpr int kFastBaudIndex = 8;  // 19200

// Leaves the tests after it in the window's default language, whatever a test switched to.
struct LanguageScope {
  ~LanguageScope() { ui::SetLanguage(ui::Language::Russian); }
};

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the line with `instruments` (each set to listen at `baudIndex`), then creates the
  // main window with that line as its only port, selected, and the baud box at `baudIndex`.
  void StartLine(std::vector<sim::Instrument> instruments, int baudIndex = kFastBaudIndex);

  // The link waits the real 200 ms after each write again (the window must exist).
  void KeepRealWritePauses() { form->HostLink().Hooks().writePause = nullptr; }
  // The ports the window opens from now on give up their reads early (short_reads.h): for
  // tests of silent or broken replies that do not look at the time-outs themselves.
  void ShortReads() { shortReads_ = true; }
  // The ports the window opens from now on are the line's instruments answering at once
  // (instant_line.h): no line time and no read time-outs, the link's fixed waits noted in
  // `instantLog` instead of slept, each write pause noted without waiting for the line. The poll
  // ticks come every `pollIntervalMs` (0: the rate's designed interval). For tests of what the
  // window shows and what goes on the wire, not of the pacing. A port that vanishes there opens
  // again at once: the lost adapter's wait and return stay with the paced line.
  void InstantLine(int pollIntervalMs = 1);
  // The ports the window opens from now on are the paced line's again, with the designed poll
  // interval and the link's fixed waits slept (a port open now is left as it is).
  void PacedLine();

  // Pumps events until `done` holds; false when `timeout` passed first. The default is far
  // beyond what any wait here takes on an idle machine: a loaded one (a parallel build) must not
  // turn a slow pass into a failure.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);

  // Runs `step` (what a timer would call) again and again, with the events in between, until
  // `done` holds; false when it still does not after `maxSteps`.
  bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
                 int maxSteps = 5000);
  // On the instant line: the window's poll ticks run one after another by StepUntil. The cycles
  // go by without waiting out the tick interval, for the tests of what the poll shows (the
  // ticks' own timing stays with the tests on the paced line).
  bool TickUntil(const std::function<bool()>& done, int maxTicks = 5000);

  // Runs the events through `count` intervals of `intervalMs` (counted by a timer of that
  // interval), for a look at what did not happen meanwhile.
  void ThroughIntervals(int intervalMs, int count);
  // Through `ticks` poll intervals of the window: long enough for a late tick to show.
  void ThroughTicks(int ticks);

  // Every request the window has written so far, once the line has taken them all: a request
  // of the test's own (to kFenceAddress, where nobody listens) goes through a port of its own
  // behind them, and the line takes bytes in the order they were written, so whatever the
  // window wrote is in the log once this one is. The window's port must be closed. The fence
  // request itself is left out.
  std::vector<sim::TrafficEntry> RequestsWrittenSoFar();
  static constexpr std::uint8_t kFenceAddress = 249;

  // Runs `action` on the next modal dialog once its modal loop runs. Actions queue up, one per
  // dialog, in the order the dialogs open. The action must close the dialog (or start what
  // closes it).
  void OnNextDialog(std::function<void(QDialog&)> action);
  template <class Dialog>
  void OnNext(std::function<void(Dialog&)> action) {
    OnNextDialog([action](QDialog& dialog) {
      auto* typed = qobject_cast<Dialog*>(&dialog);
      if (typed == nullptr) {
        ADD_FAILURE() << "another dialog opened: " << dialog.metaObject()->className();
        dialog.reject();
        return;
      }
      action(*typed);
    });
  }

  // Answers the next message box with `answer` (queued in order).
  void AnswerNextBox(ui::BoxAnswer answer) { boxAnswers_.push_back(answer); }

  // The simulator's log of requests (ClearTraffic() on `line` starts it afresh).
  std::vector<sim::TrafficEntry> Requests() const { return line.Requests(); }
  // Address and command of each request, in order.
  std::vector<int> RequestAddresses() const;
  std::vector<int> RequestCommands() const;

  // The exchange is running: port open, timer on, "Старт" down.
  bool Running() const;
  // The exchange is stopped: port closed, timer off, "Стоп" down.
  bool Stopped() const;

  sim::LineSimulator line;
  std::unique_ptr<TFormMain> form;
  std::vector<ui::BoxRequest> boxes;  // every box shown, in order
  std::vector<QString> dialogs;       // class name of every modal dialog opened, in order
  int portOpens = 0;                  // ports the window really opened (not "already open")
  WritePauses pauses;                 // the write pauses noted
  std::shared_ptr<InstantLineLog> instantLog = std::make_shared<InstantLineLog>();

 private:
  std::deque<ui::BoxAnswer> boxAnswers_;
  std::deque<std::function<void(QDialog&)>> dialogActions_;
  void ApplyInstantLine();
  bool shortReads_ = false;
  bool instant_ = false;
  int instantPollIntervalMs_ = 0;
};

}  // namespace k5861::test
