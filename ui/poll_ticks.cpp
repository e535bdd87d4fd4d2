/*
 * Keeps one timer and a single handler with its owner. Start replaces handler and owner together,
 * while Pause and Resume touch only the timer.
 */
#include "ui/poll_ticks.h"

#include <utility>

#include "ui/precise_timer.h"

namespace k5861::ui {

PollTicks::PollTicks(QObject* parent) : timer_(new PreciseTimer(parent)) {
  timer_->setObjectName(QStringLiteral("Timer1"));
}

// Must run before the parent is destroyed, since a parent deletes its children itself.
PollTicks::~PollTicks() { delete timer_; }

void PollTicks::Start(std::function<void()> tick, const void* owner, int intervalMs) {
  tick_ = std::move(tick);
  owner_ = owner;
  timer_->setInterval(intervalMs);
  timer_->start();
}

void PollTicks::Pause() { timer_->stop(); }

void PollTicks::Resume() { timer_->start(); }

bool PollTicks::Running() const { return timer_->isActive(); }

void PollTicks::Release() {
  tick_ = nullptr;
  owner_ = nullptr;
}

void PollTicks::Tick() {
  if (tick_) tick_();
}

}  // namespace k5861::ui
