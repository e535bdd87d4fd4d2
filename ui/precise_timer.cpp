#include "ui/precise_timer.h"

#include <QSocketNotifier>
#include <QTimer>

namespace k5861::ui {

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
  alarm_.Arm(deadline_);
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
  // The next deadline counts from this one, so that late wake-ups do not add up.
  deadline_ += std::chrono::milliseconds(intervalMs_);
  const auto now = Clock::now();
  if (deadline_ <= now) deadline_ = now + std::chrono::milliseconds(intervalMs_);
  alarm_.Arm(deadline_);
  emit timeout();
}

}  // namespace k5861::ui
