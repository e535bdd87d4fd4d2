// The poll timer of the main window: the part of QTimer's interface the window and its dialogs
// use, with time-outs that come at their deadline. A QTimer wakes its event loop after a
// relative wait rounded up to the next whole millisecond, so each tick comes late by what the
// loop spent before it slept (a tenth of a millisecond on average, two percent of the 6 ms tick
// at 19200 baud). Here the kernel raises an alarm at the absolute deadline and the event loop
// watches it beside its other handles, raised as far ahead of the deadline as waking the thread
// has lately taken and the rest waited out; where the system has no such alarm a precise QTimer
// serves.
#pragma once

#include <QObject>
#include <chrono>

#include "link/deadline_alarm.h"

class QSocketNotifier;
class QTimer;

namespace k5861::ui {

class PreciseTimer : public QObject {
  Q_OBJECT

 public:
  explicit PreciseTimer(QObject* parent = nullptr);
  ~PreciseTimer() override;

  // The time between time-outs, in milliseconds; a change takes effect at the next start.
  void setInterval(int ms);
  int interval() const { return intervalMs_; }
  // Times out `interval` from now, then every `interval` after the last deadline (from now
  // when that has passed), until stop. A start while running starts afresh.
  void start();
  void start(int ms);
  void stop();
  bool isActive() const { return active_; }
  Qt::TimerType timerType() const { return Qt::PreciseTimer; }
  // True when the kernel's alarm serves, false on the QTimer fallback.
  bool AtDeadlines() const { return notifier_ != nullptr; }
  // The deadline of the latest time-out (with the kernel's alarm): in a timeout() handler, the
  // one being delivered.
  DeadlineAlarm::Clock::time_point LastDeadline() const { return lastDeadline_; }

 signals:
  void timeout();

 private:
  void AlarmRaised();

  using Clock = DeadlineAlarm::Clock;
  DeadlineAlarm alarm_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* fallback_ = nullptr;
  int intervalMs_ = 0;
  bool active_ = false;
  Clock::time_point deadline_{};
  Clock::time_point lastDeadline_{};
  Clock::duration lead_{};  // how far ahead of a deadline the alarm is raised
};

}  // namespace k5861::ui
