// The main poll run by hand for tests that count what failed: each reply is given time to come
// whole before its read tick, so a loaded machine cannot fail an exchange the test did not
// script.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "main/form_main.h"

namespace k5861::test {

// Ticks the running exchange of `form` until `done` holds, the port closes, or `maxTicks` went.
// Returns done().
inline bool TickUntil(TFormMain& form, const std::function<bool()>& done, int maxTicks = 2000) {
  constexpr auto kReplyTime = std::chrono::milliseconds(40);  // a reply takes 6 ms at 19200 baud
  form.Timer1->stop();
  for (int tick = 0; tick < maxTicks && form.PortOpen() && !done(); ++tick) {
    form.MainPollTick();
    form.Timer1->stop();
    if (form.Poll.AwaitingReply) std::this_thread::sleep_for(kReplyTime);
  }
  return done();
}

}  // namespace k5861::test
