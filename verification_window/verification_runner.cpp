/*
 * Runs a measurement or a calibration on a worker thread and brings its events back to the thread
 * the runner lives in. Start fills the shared fields before it creates the thread, Work then uses
 * the link and the record alone, and WorkerEnded joins the thread before finished() is emitted.
 * Questions go the other way round: Ask parks the worker on a condition variable until
 * AnswerPending, run by the event loop, stores the answer under the mutex.
 */
#include "verification_window/verification_runner.h"

#include <QMetaObject>
#include <utility>

namespace k5861 {

// The operator's part as the run's thread sees it: questions handed to the window's thread,
// progress and stop through the runner.
class VerificationRunner::Prompt : public verification::OperatorPrompt {
 public:
  explicit Prompt(VerificationRunner& runner) : runner_(runner) {}

  bool ApplyReference(const verification::Point& point, verification::Stage stage) override {
    // With no handler set the answer is yes, so the run goes on unasked.
    if (!runner_.questions_.applyReference) return true;
    return runner_.Ask(
        [this, point, stage]() { return runner_.questions_.applyReference(point, stage); });
  }
  bool ConfirmCalibration() override {
    if (!runner_.questions_.confirmCalibration) return true;
    return runner_.Ask([this]() { return runner_.questions_.confirmCalibration(); });
  }
  void Progress(int done, int total) override { emit runner_.progress(done, total); }
  bool StopRequested() override { return runner_.stop_; }

 private:
  VerificationRunner& runner_;
};

VerificationRunner::VerificationRunner(QObject* parent) : QObject(parent) {}

// The flag is set under the mutex so that a worker about to wait in Ask cannot miss the wake-up.
// The join comes last because the worker uses the members until it ends.
VerificationRunner::~VerificationRunner() {
  stop_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  answered_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool VerificationRunner::Start(Task task, LinkHooks hooks, verification::Record record,
                               std::uint8_t kind, Questions questions) {
  // Still true after Work has returned, until WorkerEnded has joined the thread.
  if (Running()) return false;
  // The link's owner is the run's thread until it ends: every hook it calls runs there.
  hooks.traffic = [this](const TrafficEvent& event) {
    // The bytes are copied, so a queued receiver does not depend on the event's buffer.
    emit traffic(static_cast<int>(event.kind), static_cast<int>(event.failure),
                 QByteArray(reinterpret_cast<const char*>(event.bytes), event.count));
  };
  hooks.pumpMessages = nullptr;
  hooks.activity = nullptr;
  hooks.stopTimer = nullptr;
  hooks.portClosed = nullptr;
  link_ = std::make_unique<Link>(std::move(hooks));
  prompt_ = std::make_unique<Prompt>(*this);
  record_ = std::move(record);
  questions_ = std::move(questions);
  outcome_ = Outcome::Done;
  error_.clear();
  stop_ = false;
  pending_ = nullptr;
  answer_.reset();
  worker_ = std::thread([this, task, kind]() { Work(task, kind); });
  return true;
}

void VerificationRunner::Work(Task task, std::uint8_t kind) {
  Link& link = *link_;
  try {
    link.OpenPort();
    if (task == Task::Measure) {
      const auto described = verification::DescribeInstrument(link, record_.instrument.address);
      if (!described) {
        outcome_ = Outcome::Silent;
        // Makes FoundKind() return 0 for a silent instrument.
        record_.instrument.kind = 0;
      } else {
        record_.instrument = *described;
        if (described->kind != kind)
          outcome_ = Outcome::OtherKind;
        else
          verification::Run(link, record_, *prompt_);
      }
    } else {
      verification::CalibrateAndReadAgain(link, record_, *prompt_);
    }
  } catch (const OperatorError& error) {
    outcome_ = Outcome::PortError;
    error_ = QString::fromUtf8(error.what());
  }
  // Closed before the end is posted, so the port is already released when finished() is emitted.
  link.ClosePort();
  QMetaObject::invokeMethod(
      this, [this]() { WorkerEnded(); }, Qt::QueuedConnection);
}

bool VerificationRunner::Ask(std::function<bool()> question) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (abandoned_) return false;
  pending_ = std::move(question);
  answer_.reset();
  // Posted with the mutex held: AnswerPending cannot take the question until the wait below
  // releases it.
  QMetaObject::invokeMethod(
      this, [this]() { AnswerPending(); }, Qt::QueuedConnection);
  answered_.wait(lock, [this]() { return answer_.has_value() || abandoned_; });
  return !abandoned_ && *answer_;
}

void VerificationRunner::AnswerPending() {
  std::function<bool()> question;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Moved out so that the question runs without the mutex, which Ask and the destructor also
    // need.
    question = std::move(pending_);
    pending_ = nullptr;
  }
  if (!question) return;
  const bool answer = question();  // a box: its own event loop runs meanwhile
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
  }
  answered_.notify_all();
}

void VerificationRunner::WorkerEnded() {
  if (!worker_.joinable()) return;
  worker_.join();
  link_.reset();
  // Emitted last, when Running() is already false, so a receiver may call Start again.
  emit finished();
}

}  // namespace k5861
