/*
 * Runs the main window against a simulated line with nobody at the screen. SetUp routes message
 * boxes and modal dialogs into code that records them and takes answers and actions from queues.
 * StartLine then starts the line, builds the window on it and hooks the link's port opening, so it
 * has to come before anything that uses the form. The flags for instant and short-read ports are
 * read by that hook at each opening. The waiting helpers pump Qt events on the test's own thread,
 * so window timers and queued dialog actions run inside them.
 */
#include "support/ui_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <utility>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/serial_port.h"
#include "support/short_reads.h"
#include "support/sim_line.h"
#include "ui/dialog_exec.h"

namespace k5861::test {

void UiFixture::SetUp() {
  ui::SetBoxHandler([this](const ui::BoxRequest& request) {
    // Recorded before an answer is chosen, so boxes that fall back to the default answer are
    // listed too.
    boxes.push_back(request);
    if (!boxAnswers_.empty()) {
      const ui::BoxAnswer answer = boxAnswers_.front();
      boxAnswers_.pop_front();
      return answer;
    }
    return request.buttons == ui::BoxButtons::YesNo ? ui::BoxAnswer::Yes : ui::BoxAnswer::Ok;
  });
  ui::SetDialogObserver([this](QDialog* dialog) {
    dialogs.push_back(QString::fromLatin1(dialog->metaObject()->className()));
    std::function<void(QDialog&)> action;
    // The action leaves the queue when the dialog opens, not when it runs, so a second dialog
    // opened from within that action takes the next one.
    if (!dialogActions_.empty()) {
      action = std::move(dialogActions_.front());
      dialogActions_.pop_front();
    } else {
      action = [](QDialog& unexpected) { unexpected.reject(); };
    }
    // Runs inside the dialog's modal loop, which starts right after this observer returns.
    QPointer<QDialog> target(dialog);
    // With the dialog as context, Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [target, action]() {
      if (target) action(*target);
    });
  });
}

void UiFixture::TearDown() {
  // The window goes first, while the line still runs and the handlers are still set: its port hook
  // uses the line, and a box raised during destruction still gets an answer.
  form.reset();
  line.Stop();
  ui::SetBoxHandler(nullptr);
  ui::SetDialogObserver(nullptr);
}

void UiFixture::StartLine(std::vector<sim::Instrument> instruments, int baudIndex) {
  // A failed assertion returns from this function only; the calling test continues, with no window
  // made by this call.
  ASSERT_TRUE(StartSimLine(line, std::move(instruments), baudIndex));

  MainOptions options;
  options.listSystemPorts = false;
  options.extraPorts << QString::fromStdString(line.DevicePath());
  form = std::make_unique<TFormMain>(options);
  form->ComboBoxNumCom->setCurrentIndex(0);
  form->ComboBoxBaudRate->setCurrentIndex(baudIndex);
  // Instant ports win over short reads when both are set. A change of either flag leaves an open
  // port alone and shows at the next opening.
  form->HostLink().Hooks().openPort = [this](const std::string& name, int baud,
                                             const SerialTimeouts& timeouts,
                                             SerialError* error) -> std::unique_ptr<SerialPort> {
    std::unique_ptr<SerialPort> port;
    if (instant_)
      port = std::make_unique<InstantPort>(line, baud, instantLog);
    else if (shortReads_)
      port = OpenWithShortReads(name, baud, timeouts, error);
    else
      port = OpenSerialPort(name, baud, timeouts, error);
    if (port) ++portOpens;
    return port;
  };
  pauses.Attach(form->HostLink().Hooks(), line);
  // InstantLine called before the window existed has only stored its settings; they take effect
  // here.
  if (instant_) ApplyInstantLine();
  form->show();
}

void UiFixture::InstantLine(int pollIntervalMs) {
  instant_ = true;
  instantPollIntervalMs_ = pollIntervalMs;
  if (form) ApplyInstantLine();
}

void UiFixture::PacedLine() {
  instant_ = false;
  form->HostLink().Hooks().sleepMs = nullptr;
  form->SetPollIntervalMs(0);
  pauses.requestsLoggedAtWrite = false;
}

void UiFixture::ApplyInstantLine() {
  form->HostLink().Hooks().sleepMs = [log = instantLog](int ms) { log->sleeps.push_back(ms); };
  form->SetPollIntervalMs(instantPollIntervalMs_);
  pauses.requestsLoggedAtWrite = true;
}

bool UiFixture::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  QTimer wake;  // bounds each wait for events: the line's side changes without an event here
  wake.start(1);
  while (!done()) {
    // Checked after the condition, so a condition that already holds passes even with a zero
    // timeout.
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool UiFixture::StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
                          int maxSteps) {
  // The condition is asked before each step and once after the last: with maxSteps 2, at most two
  // steps and three checks.
  for (int i = 0; i < maxSteps; ++i) {
    if (done()) return true;
    step();
    QCoreApplication::processEvents();
  }
  return done();
}

bool UiFixture::TickUntil(const std::function<bool()>& done, int maxTicks) {
  return StepUntil([this] { form->Timer1Timer(); }, done, maxTicks);
}

void UiFixture::ThroughIntervals(int intervalMs, int count) {
  int beats = 0;
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
  beat.start(intervalMs);
  // WaitUntil's default 30 s limits the whole span: 3 intervals of 200 ms take about 600 ms, but a
  // product above 30 s fails here.
  EXPECT_TRUE(WaitUntil([&] { return beats >= count; }));
}

void UiFixture::ThroughTicks(int ticks) { ThroughIntervals(form->Timer1->interval(), ticks); }

std::vector<sim::TrafficEntry> UiFixture::RequestsWrittenSoFar() {
  // The search below starts at this index, so a fence left in the log by an earlier call is not
  // taken for the new one.
  const std::size_t before = line.Requests().size();
  SerialError error;
  const int baud = kBaudRates[form->ComboBoxBaudRate->currentIndex()];
  std::unique_ptr<SerialPort> port =
      OpenSerialPort(line.DevicePath(), baud, TimeoutsForBaud(baud), &error);
  EXPECT_NE(port, nullptr) << "the fence's port: " << error.text;
  if (port == nullptr) return line.Requests();
  RequestBytes fence{};
  CompleteRequest(fence, kFenceAddress, kCmdReadInfo);
  EXPECT_EQ(port->Write(fence.data(), static_cast<int>(fence.size())),
            static_cast<int>(fence.size()));
  // Everything up to the fence: a request of the window's ahead of it makes one more.
  const bool fenced = WaitUntil(
      [&] {
        const auto requests = line.Requests();
        for (std::size_t i = before; i < requests.size(); ++i)
          if (requests[i].bytes.size() > 1 && requests[i].bytes[1] == kFenceAddress) return true;
        return false;
      },
      5s);
  EXPECT_TRUE(fenced) << "the line never took the fence request";
  std::vector<sim::TrafficEntry> written;
  // Drops the fences of earlier calls as well; entries too short to hold an address are kept.
  for (const auto& entry : line.Requests())
    if (entry.bytes.size() < 2 || entry.bytes[1] != kFenceAddress) written.push_back(entry);
  return written;
}

void UiFixture::OnNextDialog(std::function<void(QDialog&)> action) {
  dialogActions_.push_back(std::move(action));
}

std::vector<int> UiFixture::RequestAddresses() const {
  std::vector<int> addresses;
  for (const auto& entry : Requests())
    if (entry.bytes.size() > 1) addresses.push_back(entry.bytes[1]);
  return addresses;
}

std::vector<int> UiFixture::RequestCommands() const {
  std::vector<int> commands;
  // A two-byte entry has an address but no command, so this list can be shorter than
  // RequestAddresses and their indexes need not match.
  for (const auto& entry : Requests())
    if (entry.bytes.size() > 2) commands.push_back(entry.bytes[2]);
  return commands;
}

bool UiFixture::Running() const {
  return form->PortOpen() && form->Timer1->isActive() && form->SpeedButtonStart->isChecked() &&
         !form->SpeedButtonStop->isChecked();
}

// Not the negation of Running: with the port open and the timer off, both are false.
bool UiFixture::Stopped() const {
  return !form->PortOpen() && !form->Timer1->isActive() && form->SpeedButtonStop->isChecked() &&
         !form->SpeedButtonStart->isChecked();
}

}  // namespace k5861::test
