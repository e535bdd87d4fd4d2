#include "ui/precise_timer.h"

#include <QSocketNotifier>
#include <QTimer>

namespace k5861::ui {
namespace {

// The most the alarm is raised ahead of its deadline, and so the longest wait spun out here: a
// wake-up later than this is a busy loop's, not the system's, and is not learnt from.
constexpr std::chrono::microseconds kMaxLead{200};

}  // namespace

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent) {
  if (alarm_.Handle() >= 0) {
    notifier_ = new QSocketNotifier(alarm_.Handle(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PreciseTimer::AlarmRaised);
  } else {
    fallback_ = new QTimer(this);
    fallback_->setTimerType(Qt::PreciseTimer);
    connect(fallback_, &QTimer::timeout, this, &PreciseTimer::timeout);
  }
}

PreciseTimer::~PreciseTimer() { stop(); }

void PreciseTimer::setInterval(int ms) {
  intervalMs_ = ms < 0 ? 0 : ms;
  if (fallback_ != nullptr) fallback_->setInterval(intervalMs_);
}

void PreciseTimer::start(int ms) {
  setInterval(ms);
  start();
}

void PreciseTimer::start() {
  active_ = true;
  if (fallback_ != nullptr) {
    fallback_->start();
    return;
  }
  deadline_ = Clock::now() + std::chrono::milliseconds(intervalMs_);
  alarm_.Arm(deadline_ - lead_);
}

void PreciseTimer::stop() {
  active_ = false;
  if (fallback_ != nullptr)
    fallback_->stop();
  else
    alarm_.Disarm();
}

void PreciseTimer::AlarmRaised() {
  // A stop or a new start in between has cleared or moved the alarm: nothing was due.
  if (!alarm_.Take() || !active_) return;
  // The alarm is raised ahead of the deadline by what waking this thread has lately taken
  // (an average that follows it), and the rest is waited out here: never early, and late by
  // only what the average misses.
  const auto raised = deadline_ - lead_;
  const auto woke = Clock::now();
  if (woke - raised <= kMaxLead) lead_ += (woke - raised - lead_) / 8;
  while (Clock::now() < deadline_) {
  }
  lastDeadline_ = deadline_;
  // The next deadline counts from this one, so that late wake-ups do not add up.
  deadline_ += std::chrono::milliseconds(intervalMs_);
  const auto now = Clock::now();
  if (deadline_ <= now) deadline_ = now + std::chrono::milliseconds(intervalMs_);
  alarm_.Arm(deadline_ - lead_);
  emit timeout();
}

}  // namespace k5861::ui
