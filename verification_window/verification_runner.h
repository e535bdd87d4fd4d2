// A verification run off the window's thread: the core's run (verification/) on a link of its
// own, opened for the run and closed after it. What the run asks the operator is asked on the
// window's thread, while the run waits; its progress and its traffic come back there as signals.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "link/exchange.h"
#include "verification/verification.h"

namespace k5861 {

class VerificationRunner : public QObject {
  Q_OBJECT

 public:
  enum class Task {
    Measure,    // identify the instrument, then read every point as found
    Calibrate,  // calibrate the points that failed as found, then read every point as left
  };
  enum class Outcome {
    Done,       // the run went through (its record says how far)
    Silent,     // the instrument did not answer the identification: nothing was read
    OtherKind,  // another kind answered than the points are for: nothing was read
    PortError,  // the port could not be opened (`Error()` says why)
  };

  // Asked on the window's thread while the run waits for the answer.
  struct Questions {
    std::function<bool(const verification::Point&, verification::Stage)> applyReference;
    std::function<bool()> confirmCalibration;
  };

  explicit VerificationRunner(QObject* parent = nullptr);
  // Asks a run still going to stop, lets a question it waits on go unanswered, and waits for it.
  ~VerificationRunner() override;

  // Starts `task` on `record` (for Measure: its points, options and fields set, the instrument's
  // address and rate; for Calibrate: a record a Measure has filled) through a link with `hooks`
  // (its port name and rate fixed for the run). `kind`: the kind the points are for. False while
  // a run is going.
  bool Start(Task task, LinkHooks hooks, verification::Record record, std::uint8_t kind,
             Questions questions);
  bool Running() const { return worker_.joinable(); }
  // The run stops before its next sample (the record keeps what was read).
  void Stop() { stop_ = true; }

  // After finished(): the record as the run left it, how it ended and, for a port error, why.
  const verification::Record& Result() const { return record_; }
  Outcome LastOutcome() const { return outcome_; }
  QString Error() const { return error_; }
  // The identified kind (Silent: 0), for OtherKind.
  std::uint8_t FoundKind() const { return record_.instrument.kind; }

 signals:
  void progress(int done, int total);
  // A request or reply of the run's link: kind and failure as TrafficEvent's enums, its bytes.
  void traffic(int kind, int failure, const QByteArray& bytes);
  // The run has ended; its thread is gone and Result() may be read.
  void finished();

 private:
  class Prompt;
  void Work(Task task, std::uint8_t kind);
  // On the run's thread: `question` asked on the window's thread; false when the runner goes.
  bool Ask(std::function<bool()> question);
  void AnswerPending();  // on the window's thread
  void WorkerEnded();    // on the window's thread

  std::thread worker_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<Prompt> prompt_;
  verification::Record record_;
  Questions questions_;
  Outcome outcome_ = Outcome::Done;
  QString error_;
  std::atomic<bool> stop_{false};

  std::mutex mutex_;
  std::condition_variable answered_;
  std::function<bool()> pending_;  // the question waiting for the window's thread
  std::optional<bool> answer_;
  bool abandoned_ = false;  // the runner is going: no question is answered any more
};

}  // namespace k5861
