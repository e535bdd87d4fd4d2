// The main poll run by hand for tests that count what failed: each reply is given time to come
// whole before its read tick, so a loaded machine cannot fail an exchange the test did not
// script.
#pragma once

#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>

#include "main/form_main.h"
#include "sim/line_engine.h"

namespace k5861::test {

// How many replies (or pieces of them) `line` has sent so far.
inline std::size_t RepliesSent(const sim::LineEngine& line) {
  return line.Traffic().size() - line.Requests().size();
}

// Ticks the running exchange of `form` on `line` until `done` holds, the port closes, or
// `maxTicks` went. Before each read tick it waits until the line has sent the reply, or for an
// unanswered request (a silent or vanishing fault) at most kUnanswered. Returns done().
inline bool TickUntil(TFormMain& form, const sim::LineEngine& line,
                      const std::function<bool()>& done, int maxTicks = 2000) {
  // A reply takes 6 ms at 19200 baud; a loaded machine may send it much later.
  constexpr auto kUnanswered = std::chrono::milliseconds(200);
  form.Timer1->stop();
  for (int tick = 0; tick < maxTicks && form.PortOpen() && !done(); ++tick) {
    const std::size_t replies = RepliesSent(line);
    form.MainPollTick();
    form.Timer1->stop();
    if (form.Poll.AwaitingReply) line.WaitForReplies(replies + 1, kUnanswered);
  }
  return done();
}

}  // namespace k5861::test
