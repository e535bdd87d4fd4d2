// The main window's poll tick and who holds it: one timer, on time at every rate (Timer1), and
// the handler it calls on each tick, installed on behalf of an owner: the main cycle's, or a
// borrower's (the cuts' read) until it releases the ticks or the next start takes them back.
#pragma once

#include <functional>

class QObject;

namespace k5861::ui {

class PreciseTimer;

class PollTicks {
 public:
  // The timer is made a child of `parent`, named Timer1.
  explicit PollTicks(QObject* parent);
  // Deletes the timer: whoever watches it (a dialog's guarded pointer) sees the ticks are gone.
  ~PollTicks();
  PollTicks(const PollTicks&) = delete;
  PollTicks& operator=(const PollTicks&) = delete;

  PreciseTimer* Timer() const { return timer_; }

  // Makes `tick` the handler on behalf of `owner` and starts the ticks every `intervalMs`.
  void Start(std::function<void()> tick, const void* owner, int intervalMs);
  // Stops the ticks and starts them again, handler and interval kept; the interval counts from
  // the resume.
  void Pause();
  void Resume();
  bool Running() const;
  // True while the handler `owner` installed is the one the ticks call.
  bool HeldBy(const void* owner) const { return tick_ && owner_ == owner; }
  // True while any handler is installed.
  bool Held() const { return static_cast<bool>(tick_); }
  // Drops the handler (the ticks are left as they are).
  void Release();

  // What the timer does on each tick: calls the handler, when there is one.
  void Tick();

 private:
  PreciseTimer* timer_;
  std::function<void()> tick_;
  const void* owner_ = nullptr;
};

}  // namespace k5861::ui
